// Splits a typed console line into a command name and its arguments. Words are separated by
// spaces or tabs; double or single quotes group words ("say \"hi there\"" gives say, hi there) and
// a backslash inside double quotes escapes the next character. Unbalanced quotes, control bytes
// and lines past the length limit are refused with a message, never guessed at.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine::console {

struct ParsedLine {
    std::string command;            // empty for a blank line
    std::vector<std::string> args;
    std::string error;              // set when the line was refused
    bool ok() const { return error.empty(); }
};

inline constexpr size_t kMaxLineBytes = 1024;
inline constexpr size_t kMaxWords = 64;

// Reuses `out`'s storage.
void ParseLine(std::string_view line, ParsedLine& out);
inline ParsedLine ParseLine(std::string_view line) {
    ParsedLine p;
    ParseLine(line, p);
    return p;
}

}  // namespace engine::console
