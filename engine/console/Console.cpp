/*
 * RunCommandLine echoes the typed line to the log, parses it, answers help and clear itself, and
 * passes other names to a registered handler once the argument count fits. It returns false when
 * the line is refused, the command is unknown, the count is wrong or the handler throws a standard
 * exception, and logs the reason. Messages go through Log into the buffer, which Update pumps.
 * parsed_ is reused from line to line, so it holds only the latest one.
 */
#include "engine/console/Console.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Fields.h"
#include "engine/core/Registry.h"

namespace engine::console {

namespace {
std::string ArgCountText(int n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

std::string RangeText(const Command& c) {
    if (c.maxArgs < 0) return "at least " + ArgCountText(c.minArgs);
    if (c.minArgs == c.maxArgs) return ArgCountText(c.minArgs);
    return std::to_string(c.minArgs) + " to " + std::to_string(c.maxArgs) + " arguments";
}

// What follows the name in a usage line: the command's hint, or one placeholder per argument its
// range allows.
std::string ArgForm(const Command& c) {
    if (!c.hint.empty()) return c.hint;
    std::string form;
    auto add = [&](const char* word) { form += (form.empty() ? "" : " ") + std::string(word); };
    // With 1 to 3 arguments this gives one required and two optional placeholders. With maxArgs at
    // -1 the last loop doesn't run, so the open-ended placeholder stands alone after the required
    // ones.
    for (int i = 0; i < c.minArgs; ++i) add("<arg>");
    if (c.maxArgs < 0) add("[arg...]");
    for (int i = c.minArgs; i < c.maxArgs; ++i) add("[arg]");
    return form;
}

std::string Usage(const Command& c) {
    const std::string form = ArgForm(c);
    return form.empty() ? c.name : c.name + " " + form;
}

// A command name as typed, kept short and printable for error lines.
std::string Shown(std::string_view s) {
    std::string out(s.substr(0, 32));
    if (s.size() > 32) out += "...";
    return out;
}
}  // namespace

std::string HexRgb(Color c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    const float ch[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        // Clamping first keeps v within 0..255, so both digit lookups stay inside the table. 0.5
        // gives 127.5, which rounds to 128 and is written as 80.
        const int v = int(std::lround(std::clamp(ch[i], 0.0f, 1.0f) * 255.0f));
        out[size_t(2 * i)] = kDigits[v >> 4];
        out[size_t(2 * i + 1)] = kDigits[v & 15];
    }
    return out;
}

void Console::Fields(FieldVisitor& v) {
    v.Field("backgroundColor", backgroundColor);
    v.Field("foregroundColor", foregroundColor);
    v.Field("shellColor", shellColor);
    v.Field("inputColor", inputColor);
    v.Field("warningColor", warningColor);
    v.Field("errorColor", errorColor);
}

Color Console::ColorFor(LogType type) const {
    switch (type) {
        case LogType::Warning: return warningColor;
        case LogType::Message: return foregroundColor;
        case LogType::Input: return inputColor;
        case LogType::ShellMessage: return shellColor;
        default: return errorColor;
    }
}

void Console::Log(LogType type, std::string_view message) { Buffer().Append(type, message); }

void Console::Update() { Buffer().Pump(); }

bool Console::RunCommandLine(std::string_view line) {
    Log(LogType::Input, line);
    ParseLine(line, parsed_);
    if (!parsed_.ok()) {
        Log(LogType::Error, "Refused: " + parsed_.error);
        return false;
    }
    if (parsed_.command.empty()) return true;  // a blank line only echoes
    // Copies: a handler may register or unregister commands, or run another line.
    const std::string name = parsed_.command;
    const Args args = parsed_.args;
    // help and clear are matched before the registry, so they win over registered commands of the
    // same name. clear with arguments goes on to the registry.
    if (name == "help") {
        Help(args);
        return true;
    }
    if (name == "clear" && args.empty()) {
        Buffer().Clear();
        return true;
    }
    const Command* cmd = Registry().Find(name);
    if (!cmd) {
        Log(LogType::Error, "Unknown command '" + Shown(name) + "' (type help for the list)");
        return false;
    }
    const int n = int(args.size());
    if (n < cmd->minArgs || (cmd->maxArgs >= 0 && n > cmd->maxArgs)) {
        std::string msg = "'" + cmd->name + "' takes " + RangeText(*cmd) + ", got " + std::to_string(n);
        msg += " (usage: " + Usage(*cmd) + ")";
        Log(LogType::Error, msg);
        return false;
    }
    // cmd points into the registry's vector, which may move or shrink while the handler runs, so
    // the handler and name are copied and cmd is not used after the call.
    CommandHandler handler = cmd->handler;
    const std::string cmdName = cmd->name;
    // A command without a handler succeeds once its argument count is right.
    if (!handler) return true;
    // CommandError is itself a standard exception, so it has to be caught first to be logged as a
    // refusal and not as a failure.
    try {
        handler(args);
    } catch (const CommandError& e) {
        Log(LogType::Error, cmdName + ": " + e.what());
        return false;
    } catch (const std::exception& e) {
        Log(LogType::Exception, cmdName + " failed: " + e.what());
        return false;
    }
    return true;
}

void Console::Help(const Args& args) {
    if (!args.empty()) {
        const Command* cmd = Registry().Find(args[0]);
        if (!cmd) {
            Log(LogType::Error, "Unknown command '" + Shown(args[0]) + "'");
            return;
        }
        Log(LogType::ShellMessage, Usage(*cmd) + ": " + cmd->help + " (" + RangeText(*cmd) + ")");
        return;
    }
    // The whole list goes out as a single log message with line breaks, in registration order
    // after the two built-in commands.
    std::string text = "Commands: help [name], clear";
    for (const Command& c : Registry().Commands()) {
        text += "\n  " + Usage(c);
        if (!c.help.empty()) text += " - " + c.help;
    }
    Log(LogType::ShellMessage, text);
}

void RegisterConsoleComponents() { ComponentRegistry::Instance().Add<Console>("Console"); }

}  // namespace engine::console
