// Turns one label's text into a TextLayout: markup, bidi, font fallback, shaping, wrapping, atlas glyphs.
// Internal to TextEngine, which caches what it builds. Keeps its scratch buffers between calls.
#pragma once

#include <fribidi.h>
#include <hb.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/RichText.h"
#include "engine/text/TextLayout.h"

namespace engine {

struct FontChain;
class FontFace;

class TextShaper {
public:
    TextShaper(FontLibrary& fonts, GlyphAtlas& atlas);
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    void Build(const FontChain& chain, const TextStyle& style, std::string_view utf8, TextLayout& out);
    uint64_t ShapeCount() const { return shapeCount_; }

private:
    struct Run {
        int start = 0, end = 0;  // paragraph indices
        FontId font = kNoFont;
        FriBidiLevel level = 0;
        hb_script_t script = HB_SCRIPT_COMMON;
        size_t glyphStart = 0, glyphEnd = 0;
    };
    struct Glyph {
        uint32_t id = 0;
        int cluster = 0;  // paragraph index of the cluster's first code point
        int32_t xAdvance = 0, xOffset = 0, yOffset = 0;  // 1/64 px
    };
    struct Line {
        size_t quadStart = 0, outlineStart = 0;
        float width = 0;
        bool rtl = false;  // its paragraph reads right to left
    };

    void Paragraph(const FontChain& chain, const TextStyle& style, size_t begin, size_t end, TextLayout& out);
    FontId PickFont(const FontChain& chain, int i) const;
    void EmitLine(const TextStyle& style, int lineStart, int lineEnd, FriBidiParType base, TextLayout& out);
    void PlaceGlyph(const Glyph& g, FontId font, int outlinePx, float penPx, float baselineY, uint16_t colorIndex,
                    std::vector<GlyphQuad>& quads);
    const AtlasGlyph* Rendered(FontId font, uint32_t glyph, int outlinePx);

    FontLibrary& fonts_;
    GlyphAtlas& atlas_;
    hb_buffer_t* buffer_ = nullptr;
    uint64_t shapeCount_ = 0;

    // Per build
    int pixelSize_ = 0;
    float lineHeight_ = 0, ascender_ = 0;
    hb_language_t language_ = HB_LANGUAGE_INVALID;
    size_t paraOffset_ = 0;
    RichText rich_;
    std::vector<Line> lines_;

    // Per paragraph
    const char32_t* para_ = nullptr;
    std::vector<FriBidiCharType> types_;
    std::vector<FriBidiBracketType> brackets_;
    std::vector<FriBidiLevel> levels_;
    std::vector<FriBidiStrIndex> map_;
    std::vector<FontId> fontOf_;
    std::vector<hb_script_t> scriptOf_;
    std::vector<int> runOf_;
    std::vector<int32_t> advance_;
    std::vector<uint8_t> clusterStart_;
    std::vector<Run> runs_;
    std::vector<Glyph> glyphs_;
};

}  // namespace engine
