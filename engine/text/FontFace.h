// One font file open in FreeType (for glyph bitmaps) and HarfBuzz (for shaping). Internal to the text corner.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H
#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/FontLibrary.h"

namespace engine {

// A glyph's coverage bitmap, placed relative to the pen on the baseline (y up, as FreeType gives it).
struct RasterGlyph {
    int width = 0, height = 0;
    int left = 0, top = 0;
    const uint8_t* pixels = nullptr;  // width * height bytes, tightly packed; valid until the next Rasterize
};

class FontFace {
public:
    // Takes the file's bytes; nullptr when FreeType cannot read them or the font has no outlines.
    static std::unique_ptr<FontFace> Create(FT_Library ft, std::string name, std::string bytes, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& Name() const { return name_; }
    size_t ByteSize() const { return bytes_.size(); }
    uint32_t GlyphIndex(char32_t cp) const { return FT_Get_Char_Index(face_, cp); }
    // A HarfBuzz font scaled so positions come out in 1/64 pixel at `pixelSize`.
    hb_font_t* ShapingFont(int pixelSize);
    FontMetrics Metrics(int pixelSize);
    // Renders one glyph's coverage; `outlinePx` > 0 gives the glyph grown by that stroke instead.
    bool Rasterize(uint32_t glyph, int pixelSize, int outlinePx, FT_Stroker stroker, RasterGlyph& out);

private:
    FontFace() = default;
    bool SetSize(int pixelSize);

    std::string name_;
    std::string bytes_;  // FreeType and HarfBuzz read the file from here
    FT_Face face_ = nullptr;
    hb_face_t* hbFace_ = nullptr;
    std::vector<std::pair<int, hb_font_t*>> shapingFonts_;
    int currentSize_ = 0;
    std::vector<uint8_t> scratch_;
};

}  // namespace engine
