// The commands a console can run: name, handler, argument-count range, help text and usage hint.
// One shared registry serves every console. Names match without regard to ASCII case.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::console {

// Thrown by a handler (or the argument readers below) to refuse its arguments: the console logs
// the message as an error line.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;
using CommandHandler = std::function<void(const Args& args)>;

struct Command {
    std::string name;
    CommandHandler handler;
    int minArgs = 0;
    int maxArgs = 0;  // -1: no upper limit
    std::string help;
    std::string hint;  // usage shown with "help" and after a refusal; may be empty
};

class CommandRegistry {
public:
    static CommandRegistry& Shared();

    // False (and nothing changes) when the name is taken, empty or contains spaces, or the range is
    // empty.
    bool Register(Command command);
    bool Unregister(std::string_view name);
    const Command* Find(std::string_view name) const;
    // In registration order.
    const std::vector<Command>& Commands() const { return commands_; }
    void Clear() { commands_.clear(); }

private:
    std::vector<Command> commands_;
};

// Argument readers: a finite number / a whole number in the int range, or CommandError naming the
// argument by its 1-based position.
float ArgFloat(const Args& args, size_t index);
int ArgInt(const Args& args, size_t index);

}  // namespace engine::console
