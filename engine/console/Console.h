// An in-game command console: runs typed lines against the shared command registry and shows the
// shared log buffer. Its colours are the ones a log view paints each entry type with.
//
//   auto* console = node->AddComponent<engine::console::Console>();
//   CommandRegistry::Shared().Register({"hello", [&](const Args&) { console->Log(LogType::ShellMessage, "hi"); }, 0, 0, "Say hi"});
//   console->RunCommandLine("hello");
//
// Every line run is logged as Input first. A refused line (parse error, unknown command, argument
// count outside the command's range, or a handler's CommandError) adds one Error line and calls
// no handler; any other exception from a handler is logged as Exception. "help" and "clear" are
// built in.
#pragma once

#include <string>
#include <string_view>

#include "engine/console/CommandLine.h"
#include "engine/console/CommandRegistry.h"
#include "engine/console/LogBuffer.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::console {

class Console : public Component {
public:
    void Fields(FieldVisitor& v) override;

    // Colours, with the values a new console has.
    Color backgroundColor = Color{0, 0, 0, 1};
    Color foregroundColor = Color{1, 1, 1, 1};
    Color shellColor = Color{1, 1, 1, 1};
    Color inputColor = Color{0, 1, 1, 1};
    Color warningColor = Color{1.0f, 0.92156863f, 0.015686275f, 1};
    Color errorColor = Color{1, 0, 0, 1};

    // The colour an entry of this type is shown in.
    Color ColorFor(LogType type) const;

    // False when the line was refused (the error is in the log).
    bool RunCommandLine(std::string_view line);
    void Log(LogType type, std::string_view message);

    static LogBuffer& Buffer() { return LogBuffer::Shared(); }
    static CommandRegistry& Registry() { return CommandRegistry::Shared(); }

protected:
    // Brings in lines logged elsewhere since the last frame.
    void Update() override;

private:
    void Help(const Args& args);
    ParsedLine parsed_;
};

// "RRGGBB", upper case, alpha left out.
std::string HexRgb(Color c);

void RegisterConsoleComponents();

}  // namespace engine::console
