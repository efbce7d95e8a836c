/*
 * Commands sit in a vector in the order they were registered, and Register, Unregister and Find
 * all search it with the same ASCII case-insensitive comparison, so Jump and jump can't both be
 * registered. A handler can turn its text arguments into numbers with ArgFloat and ArgInt, which
 * throw CommandError for a missing or bad one.
 */
#include "engine/console/CommandRegistry.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine::console {

namespace {
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Keeps a refused argument readable in the error line however long or odd it is.
std::string Shown(std::string_view arg) {
    std::string s;
    for (char c : arg.substr(0, 40)) s += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (arg.size() > 40) s += "...";
    return s;
}

const std::string& At(const Args& args, size_t index) {
    if (index >= args.size()) throw CommandError("argument " + std::to_string(index + 1) + " is missing");
    return args[index];
}
}  // namespace

CommandRegistry& CommandRegistry::Shared() {
    // Built on the first call, so code that registers from a static initialiser finds it ready
    // whatever the order of files.
    static CommandRegistry registry;
    return registry;
}

bool CommandRegistry::Register(Command command) {
    // Spaces, tabs and quotes have a meaning to ParseLine, so a name with one could not be typed
    // plainly.
    if (command.name.empty() || command.name.find_first_of(" \t\"'") != std::string::npos) return false;
    if (command.minArgs < 0 || (command.maxArgs >= 0 && command.maxArgs < command.minArgs)) return false;
    if (Find(command.name)) return false;
    commands_.push_back(std::move(command));
    return true;
}

bool CommandRegistry::Unregister(std::string_view name) {
    return std::erase_if(commands_, [&](const Command& c) { return SameName(c.name, name); }) > 0;
}

// The pointer goes into the vector, so a later Register, Unregister or Clear can leave it
// dangling.
const Command* CommandRegistry::Find(std::string_view name) const {
    for (const Command& c : commands_)
        if (SameName(c.name, name)) return &c;
    return nullptr;
}

float ArgFloat(const Args& args, size_t index) {
    const std::string& s = At(args, index);
    double v = 0;
    const char* first = s.data();
    // from_chars takes no leading plus, so it is skipped here.
    if (!s.empty() && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
    // 1e40 fits a double but not a float, and is refused here instead of turning into infinity.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && std::abs(v) > std::numeric_limits<float>::max()))
        throw CommandError("argument " + std::to_string(index + 1) + " '" + Shown(s) + "' is out of range");
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        throw CommandError("argument " + std::to_string(index + 1) + " '" + Shown(s) + "' is not a number");
    return float(v);
}

int ArgInt(const Args& args, size_t index) {
    const std::string& s = At(args, index);
    long long v = 0;
    const char* first = s.data();
    if (!s.empty() && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc() && (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())))
        throw CommandError("argument " + std::to_string(index + 1) + " '" + Shown(s) + "' is out of range");
    // Stopping early counts as failure: 2.5 stops at the point and 12x at the x.
    if (ec != std::errc() || end != s.data() + s.size())
        throw CommandError("argument " + std::to_string(index + 1) + " '" + Shown(s) + "' is not a whole number");
    return int(v);
}

}  // namespace engine::console
