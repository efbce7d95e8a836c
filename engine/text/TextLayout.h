// The result of laying out one label: positioned glyph quads on atlas pages, ready to draw.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class TextAlign : uint8_t { Left, Center, Right };
// Auto takes the paragraph direction from its first strong letter (Arabic text reads right to left).
enum class TextDirection : uint8_t { Auto, LeftToRight, RightToLeft };

using FontChainId = uint32_t;
inline constexpr FontChainId kNoChain = 0;

struct TextStyle {
    FontChainId chain = kNoChain;
    int pixelSize = 32;
    float maxWidth = 0;        // wrap width in pixels; 0 or less: lines break only at '\n'
    TextAlign align = TextAlign::Left;
    TextDirection direction = TextDirection::Auto;
    float lineSpacing = 1.0f;  // multiple of the primary font's line height
    int outlinePx = 0;         // > 0 also produces outline quads, the glyphs grown by this many pixels
    bool richText = true;      // honour <color=...> tags
    bool literalAlign = false; // Left stays left in right-to-left text (a text beside its icon)
    bool operator==(const TextStyle&) const = default;
};

// One glyph to draw. Positions are pixels from the layout's top-left corner, y down.
struct GlyphQuad {
    Vec2 min, max;
    Vec2 uvMin, uvMax;        // on the atlas page, origin top-left
    uint16_t page = 0;
    uint16_t colorIndex = 0;  // 0: the label's colour; otherwise TextLayout::palette[colorIndex]
    uint32_t cluster = 0;     // index of the first code point it draws, in the text without markup
    uint32_t font = 0;        // FontId it came from
    uint32_t glyph = 0;       // glyph id in that font
};

struct TextLayout {
    std::vector<GlyphQuad> quads;         // fill glyphs
    std::vector<GlyphQuad> outlineQuads;  // drawn before `quads`; empty unless the style asks for an outline
    std::vector<Color> palette;           // colours of <color> tags; entry 0 stands for the label's colour
    Vec2 size;                            // the text box: maxWidth (or the widest line) by the lines' height
    float contentWidth = 0;               // the widest line
    float baseline = 0;                   // y of the first line's baseline
    float lineHeight = 0;
    int lineCount = 0;
    bool rightToLeft = false;             // the first paragraph reads right to left
};

// The colour a quad is drawn with, given the label's own colour (whose alpha also fades tagged text).
inline Color QuadColor(const TextLayout& layout, const GlyphQuad& q, Color labelColor) {
    if (q.colorIndex == 0 || q.colorIndex >= layout.palette.size()) return labelColor;
    Color c = layout.palette[q.colorIndex];
    c.a *= labelColor.a;
    return c;
}

}  // namespace engine
