/*
 * Opens one font's bytes in both FreeType and HarfBuzz, then serves shaping fonts, metrics and
 * coverage bitmaps from them. Both libraries read from the same bytes_ buffer, which therefore has
 * to stay unchanged for as long as the object lives. FreeType keeps a single current size per
 * face, tracked by SetSize, while HarfBuzz gets one font object per size. Rasterize returns its
 * pixels in a buffer shared by all calls, so a caller must copy them before asking for the next
 * glyph.
 */
#include "engine/text/FontFace.h"

#include FT_GLYPH_H

#include <cstdlib>
#include <cstring>

namespace engine {

std::unique_ptr<FontFace> FontFace::Create(FT_Library ft, std::string name, std::string bytes, std::string& error) {
    std::unique_ptr<FontFace> f(new FontFace());
    f->name_ = std::move(name);
    // Moved into the object before opening, because FreeType does not copy a memory font and needs
    // the buffer at its final address.
    f->bytes_ = std::move(bytes);
    const auto* data = reinterpret_cast<const FT_Byte*>(f->bytes_.data());
    FT_Error err = FT_New_Memory_Face(ft, data, static_cast<FT_Long>(f->bytes_.size()), 0, &f->face_);
    if (err != 0) {
        f->face_ = nullptr;
        error = "FreeType error " + std::to_string(err);
        return nullptr;
    }
    // Labels are drawn at any size from coverage bitmaps; a bitmap-only font (colour emoji) cannot serve.
    if (!FT_IS_SCALABLE(f->face_)) {
        error = "not a scalable font";
        return nullptr;
    }
    hb_blob_t* blob = hb_blob_create(f->bytes_.data(), static_cast<unsigned>(f->bytes_.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // The face takes its own reference to the blob, so the destroy below gives up only ours. The
    // blob has no destroy callback, as bytes_ remains the owner.
    f->hbFace_ = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    return f;
}

// Runs while bytes_ still exists, since members are destroyed after this body. Null checks cover a
// face that Create gave up on halfway.
FontFace::~FontFace() {
    for (auto& [size, font] : shapingFonts_) hb_font_destroy(font);
    if (hbFace_) hb_face_destroy(hbFace_);
    if (face_) FT_Done_Face(face_);
}

// Made on first use of a size and kept until the face is destroyed, so the caller must not destroy
// it.
hb_font_t* FontFace::ShapingFont(int pixelSize) {
    for (auto& [size, font] : shapingFonts_)
        if (size == pixelSize) return font;
    hb_font_t* font = hb_font_create(hbFace_);
    // At 20 pixels the scale is 1280, so an advance of half an em comes out as 640, or 10 pixels.
    hb_font_set_scale(font, pixelSize * 64, pixelSize * 64);
    hb_font_set_ppem(font, static_cast<unsigned>(pixelSize), static_cast<unsigned>(pixelSize));
    shapingFonts_.emplace_back(pixelSize, font);
    return font;
}

bool FontFace::SetSize(int pixelSize) {
    if (pixelSize == currentSize_) return true;
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    // Recorded only after success, so a failed change is tried again next time.
    currentSize_ = pixelSize;
    return true;
}

FontMetrics FontFace::Metrics(int pixelSize) {
    // From the design units, so every size scales the same way whatever the hinting does.
    const float upem = face_->units_per_EM > 0 ? static_cast<float>(face_->units_per_EM) : 1000.0f;
    // With 1000 units per em, an ascender of 800 at 20 pixels gives 800 * 0.02 = 16.
    const float scale = static_cast<float>(pixelSize) / upem;
    FontMetrics m;
    m.ascender = static_cast<float>(face_->ascender) * scale;
    m.descender = static_cast<float>(face_->descender) * scale;
    m.lineHeight = static_cast<float>(face_->height) * scale;
    if (m.lineHeight <= 0) m.lineHeight = m.ascender - m.descender;
    return m;
}

bool FontFace::Rasterize(uint32_t glyph, int pixelSize, int outlinePx, FT_Stroker stroker, RasterGlyph& out) {
    out = {};
    if (!SetSize(pixelSize)) return false;
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return false;

    FT_Glyph g = nullptr;
    if (FT_Get_Glyph(face_->glyph, &g) != 0) return false;
    if (outlinePx > 0 && stroker && g->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The radius is in 1/64 pixel: an outline of 2 is passed as 128 and grows the shape by 2
        // pixels on each side.
        FT_Stroker_Set(stroker, outlinePx * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        // The outer border alone, filled: the glyph grown by the stroke, drawn beneath the fill.
        FT_Glyph_StrokeBorder(&g, stroker, false, true);
    }
    // On success the true frees the outline glyph and puts the bitmap glyph in g; on failure g is
    // still the old one and must be freed here.
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, true) != 0) {
        FT_Done_Glyph(g);
        return false;
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
    const FT_Bitmap& bm = bg->bitmap;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = bg->left;
    out.top = bg->top;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && out.width > 0 && out.height > 0) {
        scratch_.resize(static_cast<size_t>(out.width) * out.height);
        for (int y = 0; y < out.height; ++y) {
            // A negative pitch means the bottom row is stored first, so with 3 rows, output row 0
            // reads stored row 2. Copying row by row also drops the padding between rows.
            const int srcRow = bm.pitch >= 0 ? y : out.height - 1 - y;
            std::memcpy(scratch_.data() + static_cast<size_t>(y) * out.width,
                        bm.buffer + static_cast<ptrdiff_t>(srcRow) * std::abs(bm.pitch), out.width);
        }
        out.pixels = scratch_.data();
    } else {
        // A glyph with nothing to draw, such as a space, still succeeds, with zero size and null
        // pixels.
        out.width = out.height = 0;
    }
    FT_Done_Glyph(g);
    return true;
}

}  // namespace engine
