/*
 * Splits one console line into words in a single pass, with inWord and quote as its state, then
 * makes the first word the command and moves the rest into args. Words collect in a local list, so
 * a refused line leaves command and args empty and only error set.
 */
#include "engine/console/CommandLine.h"

namespace engine::console {

void ParseLine(std::string_view line, ParsedLine& out) {
    out.command.clear();
    out.args.clear();
    out.error.clear();
    if (line.size() > kMaxLineBytes) {
        out.error = "line too long (" + std::to_string(line.size()) + " bytes, at most " +
                    std::to_string(kMaxLineBytes) + ")";
        return;
    }
    // The cast keeps bytes from 0x80 up from counting as negative where char is signed, so UTF-8
    // text passes.
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            out.error = "control character in line";
            return;
        }
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
                word += line[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord) {
                if (words.size() == kMaxWords) {
                    out.error = "too many words (at most " + std::to_string(kMaxWords) + ")";
                    return;
                }
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
            continue;
        }
        // Set on an opening quote too, so "" gives an empty argument, and a"b c"d joins into the
        // one word ab cd.
        inWord = true;
        if (c == '"' || c == '\'') quote = c;
        else word += c;
    }
    if (quote) {
        out.error = std::string("unbalanced ") + (quote == '"' ? "double" : "single") + " quote";
        return;
    }
    if (inWord) {
        // The last word may have no separator after it, so it needs its own limit check. The
        // command name counts as a word.
        if (words.size() == kMaxWords) {
            out.error = "too many words (at most " + std::to_string(kMaxWords) + ")";
            return;
        }
        words.push_back(std::move(word));
    }
    if (words.empty()) return;
    out.command = std::move(words.front());
    if (out.command.empty()) {
        out.error = "empty command name";
        return;
    }
    out.args.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
}

}  // namespace engine::console
