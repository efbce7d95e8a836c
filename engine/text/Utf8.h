// UTF-8 to code points and back; malformed input never stops a label from drawing.
#pragma once

#include <string>
#include <string_view>

namespace engine::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Appends the code points of `text` to `out`. Each malformed or overlong byte sequence becomes U+FFFD.
void Decode(std::string_view text, std::u32string& out);
// Appends the UTF-8 form of `cp` (U+FFFD for surrogates and values beyond U+10FFFF).
void Append(char32_t cp, std::string& out);

}  // namespace engine::utf8
