/*
 * Turns a UTF-8 label into code points with a palette index beside each one. The bytes are decoded
 * and control characters removed before any tag is looked for, so the scan counts in code points.
 * A stack holds the colours to return to, while the current one is written next to each character
 * kept. Text and index vectors stay equal in length, with or without markup.
 */
#include "engine/text/RichText.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/text/Utf8.h"

namespace engine {
namespace {

constexpr size_t kMaxNesting = 32;

// Folds only `s`, so `prefix` must already be lower case. Letters outside ASCII are compared
// unfolded.
bool StartsWithNoCase(std::u32string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char32_t c = s[i];
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c != static_cast<unsigned char>(prefix[i])) return false;
    }
    return true;
}

}  // namespace

void ParseRichText(std::string_view utf8, bool markup, RichText& out) {
    out.text.clear();
    out.colorIndex.clear();
    out.palette.clear();
    out.palette.push_back(Color::White());

    std::u32string decoded;
    utf8::Decode(utf8, decoded);
    // Control characters never draw (a text file with Windows line ends keeps a carriage return at
    // the end of each text); line feeds and tabs stay for the layout.
    std::erase_if(decoded, [](char32_t c) {
        return (c < 0x20 && c != U'\n' && c != U'\t') || (c >= 0x7F && c <= 0x9F);
    });
    if (!markup) {
        out.text = std::move(decoded);
        out.colorIndex.assign(out.text.size(), 0);
        return;
    }

    std::vector<uint16_t> stack;
    uint16_t current = 0;
    bool loggedBad = false;
    const std::u32string_view all(decoded);
    size_t i = 0;
    // When no branch consumes a tag, just its '<' goes out as text and the scan resumes one
    // character later. A valid colour tag that follows a stray '<' is therefore still found.
    while (i < all.size()) {
        if (all[i] == U'<') {
            const std::u32string_view rest = all.substr(i);
            const size_t close = rest.find(U'>');
            if (close != std::u32string_view::npos) {
                const std::u32string_view tag = rest.substr(0, close + 1);
                if (StartsWithNoCase(tag, "</color>") && tag.size() == 8) {
                    // A closing tag with nothing open is dropped, as a designer would expect.
                    current = stack.empty() ? 0 : stack.back();
                    if (!stack.empty()) stack.pop_back();
                    i += tag.size();
                    continue;
                }
                if (StartsWithNoCase(tag, "<color=")) {
                    // Skips the 7 characters up to and including '=' and leaves out the closing
                    // bracket: a 15-character tag gives the 7 characters #FF0000.
                    std::u32string_view value = tag.substr(7, tag.size() - 8);
                    if (value.size() >= 2 && value.front() == U'"' && value.back() == U'"')
                        value = value.substr(1, value.size() - 2);
                    // Zero filled, so even a 9-character value ends in a NUL.
                    char hex[10] = {};
                    bool ascii = value.size() == 7 || value.size() == 9;
                    for (size_t k = 0; ascii && k < value.size(); ++k) {
                        if (value[k] > 0x7F) ascii = false;
                        else hex[k] = static_cast<char>(value[k]);
                    }
                    Color c;
                    // Palette indices are 16 bits wide, so once 65535 entries exist a further
                    // colour tag is kept as text.
                    if (ascii && Color::FromHex(hex, c) && out.palette.size() < 0xFFFF) {
                        if (stack.size() < kMaxNesting) stack.push_back(current);
                        out.palette.push_back(c);
                        current = static_cast<uint16_t>(out.palette.size() - 1);
                        i += tag.size();
                        continue;
                    }
                    if (!loggedBad) {
                        std::string shown;
                        for (char32_t ch : tag) utf8::Append(ch, shown);
                        log::Warning("[Text]", "bad colour tag " + shown + ", shown as text");
                        loggedBad = true;
                    }
                }
            }
        }
        out.text.push_back(all[i]);
        out.colorIndex.push_back(current);
        ++i;
    }
}

}  // namespace engine
