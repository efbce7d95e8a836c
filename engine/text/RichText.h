// Label markup: `<color=#RRGGBB>` / `<color=#RRGGBBAA>` ... `</color>`, nestable.
// Anything else that looks like a tag stays as literal text, so a stray '<' in a message still shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct RichText {
    std::u32string text;                // code points with the markup removed
    std::vector<uint16_t> colorIndex;   // per code point: 0 = the label's own colour, n = palette[n]
    std::vector<Color> palette;         // palette[0] is a placeholder for the label's colour
};

// Parses `utf8` into `out` (cleared first). With `markup` false the text is taken literally.
// A malformed colour value is logged once per call and the tag kept as text.
void ParseRichText(std::string_view utf8, bool markup, RichText& out);

}  // namespace engine
