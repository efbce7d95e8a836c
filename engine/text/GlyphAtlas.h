// Single-channel (coverage) atlas pages for glyph bitmaps, shelf-packed. The renderer uploads a page
// when its revision changes, and can limit the upload to the page's dirty rectangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

struct AtlasRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
};

struct AtlasPage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height, row 0 at the top
    uint32_t revision = 0;        // changes whenever pixels change; never repeats, even across Clear()
    AtlasRect dirty;              // changed since the last MarkUploaded
};

// Where one glyph sits: its page, its rectangle there, and its bearing from the pen (y up).
struct AtlasGlyph {
    uint16_t page = 0;
    uint16_t x = 0, y = 0, w = 0, h = 0;  // w == 0: nothing to draw (a space)
    int16_t left = 0, top = 0;
};

// Key of a rendered glyph: which face, which glyph, at what size and outline width.
struct GlyphKey {
    uint32_t face = 0;
    uint32_t glyph = 0;
    uint16_t pixelSize = 0;
    uint16_t outlinePx = 0;
    bool operator==(const GlyphKey&) const = default;
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(int pageSize = 1024, int maxPages = 8);

    const AtlasGlyph* Find(const GlyphKey& key) const;
    // Copies a tightly packed coverage bitmap in. nullptr when every page is full (the glyph is then not drawn).
    const AtlasGlyph* Insert(const GlyphKey& key, const uint8_t* pixels, int w, int h, int left, int top);

    int PageSize() const { return pageSize_; }
    size_t PageCount() const { return pages_.size(); }
    const AtlasPage& Page(size_t index) const { return pages_[index]; }
    // The renderer has the page's current pixels: clears its dirty rectangle.
    void MarkUploaded(size_t index);
    size_t GlyphCount() const { return glyphs_.size(); }
    // Drops every glyph and page; layouts made before refer to nothing valid afterwards.
    void Clear();

private:
    struct Shelf {
        int y = 0, height = 0, cursor = 0;
    };
    struct PageShelves {
        std::vector<Shelf> shelves;
        int nextY = 0;
    };
    struct KeyHash {
        size_t operator()(const GlyphKey& k) const {
            uint64_t h = (static_cast<uint64_t>(k.face) << 48) ^ (static_cast<uint64_t>(k.pixelSize) << 32) ^
                         (static_cast<uint64_t>(k.outlinePx) << 20) ^ k.glyph;
            h ^= h >> 33;
            h *= 0xff51afd7ed558ccdULL;
            h ^= h >> 33;
            return static_cast<size_t>(h);
        }
    };

    bool Place(int w, int h, size_t& page, int& x, int& y);

    int pageSize_;
    int maxPages_;
    bool loggedFull_ = false;
    uint32_t revisions_ = 0;
    std::vector<AtlasPage> pages_;
    std::vector<PageShelves> shelves_;
    std::unordered_map<GlyphKey, AtlasGlyph, KeyHash> glyphs_;
};

}  // namespace engine
