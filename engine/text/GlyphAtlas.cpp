/*
 * Packs glyph bitmaps into square one-byte-per-pixel pages, filling each page with horizontal
 * shelves. Insert asks Place for a spot, copies the pixels there and records the glyph under its
 * key for Find. Pages and shelves are parallel lists and must grow and be cleared together. Each
 * copy also raises the page's revision and widens its dirty rectangle, which lasts until
 * MarkUploaded resets it.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Gap around every glyph so bilinear sampling never picks up a neighbour.
constexpr int kPad = 1;

// Smallest rectangle around both: {0, 0, 4, 4} and {6, 2, 2, 4} give {0, 0, 8, 6}. An empty first
// one is ignored, or its zero origin would stretch the result to the corner.
AtlasRect Union(const AtlasRect& a, const AtlasRect& b) {
    if (a.Empty()) return b;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

GlyphAtlas::GlyphAtlas(int pageSize, int maxPages)
    : pageSize_(std::clamp(pageSize, 64, 8192)), maxPages_(std::clamp(maxPages, 1, 64)) {}

const AtlasGlyph* GlyphAtlas::Find(const GlyphKey& key) const {
    auto it = glyphs_.find(key);
    return it == glyphs_.end() ? nullptr : &it->second;
}

// Reserves the space as well as finding it, so a true result must be used. The x and y returned
// are those of the glyph itself, inside its padding.
bool GlyphAtlas::Place(int w, int h, size_t& page, int& x, int& y) {
    const int pw = w + 2 * kPad, ph = h + 2 * kPad;
    // Refused before a page is added, since a new page would be no larger and the call at the end
    // would repeat in vain.
    if (pw > pageSize_ || ph > pageSize_) return false;
    for (size_t p = 0; p < pages_.size(); ++p) {
        PageShelves& ps = shelves_[p];
        // Best fit: the lowest shelf that takes the glyph, so small glyphs don't waste tall shelves.
        Shelf* best = nullptr;
        for (Shelf& s : ps.shelves)
            if (s.height >= ph && s.cursor + pw <= pageSize_ && (!best || s.height < best->height)) best = &s;
        // A close fit only: a padded height of 12 takes shelves up to 12 + 6 + 2 = 20. A taller
        // shelf is used only when this page has no room for a new one.
        if (best && best->height <= ph + ph / 2 + 2) {
            page = p, x = best->cursor + kPad, y = best->y + kPad;
            best->cursor += pw;
            return true;
        }
        if (ps.nextY + ph <= pageSize_) {
            ps.shelves.push_back({ps.nextY, ph, pw});
            page = p, x = kPad, y = ps.nextY + kPad;
            ps.nextY += ph;
            return true;
        }
        if (best) {
            page = p, x = best->cursor + kPad, y = best->y + kPad;
            best->cursor += pw;
            return true;
        }
    }
    if (static_cast<int>(pages_.size()) >= maxPages_) return false;
    AtlasPage np;
    np.width = np.height = pageSize_;
    np.pixels.assign(static_cast<size_t>(pageSize_) * pageSize_, 0);
    // A page made after Clear() may land where the renderer still holds an old one: all of it is new.
    np.revision = ++revisions_;
    np.dirty = {0, 0, pageSize_, pageSize_};
    pages_.push_back(std::move(np));
    shelves_.emplace_back();
    // Searches again with the new page in the list; the earlier pages turn the glyph down as
    // before.
    return Place(w, h, page, x, y);
}

const AtlasGlyph* GlyphAtlas::Insert(const GlyphKey& key, const uint8_t* pixels, int w, int h, int left, int top) {
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    AtlasGlyph g;
    g.left = static_cast<int16_t>(left);
    g.top = static_cast<int16_t>(top);
    // A glyph without pixels is still recorded, with no room taken, so Find knows it and it is not
    // rasterized again.
    if (w > 0 && h > 0 && pixels) {
        size_t page = 0;
        int x = 0, y = 0;
        if (!Place(w, h, page, x, y)) {
            if (!loggedFull_) {
                log::Warning("[Text]", "glyph atlas is full (" + std::to_string(pages_.size()) +
                                         " pages); further glyphs are not drawn");
                // Logs once until Clear; the refused glyph is not recorded, so a later Insert
                // tries again.
                loggedFull_ = true;
            }
            return nullptr;
        }
        AtlasPage& p = pages_[page];
        for (int row = 0; row < h; ++row)
            std::memcpy(p.pixels.data() + static_cast<size_t>(y + row) * p.width + x,
                        pixels + static_cast<size_t>(row) * w, static_cast<size_t>(w));
        p.revision = ++revisions_;
        // Joined with what is still waiting, so several inserts before an upload are covered by
        // one rectangle.
        p.dirty = Union(p.dirty, {x, y, w, h});
        g.page = static_cast<uint16_t>(page);
        g.x = static_cast<uint16_t>(x);
        g.y = static_cast<uint16_t>(y);
        g.w = static_cast<uint16_t>(w);
        g.h = static_cast<uint16_t>(h);
    }
    return &glyphs_.emplace(key, g).first->second;
}

void GlyphAtlas::MarkUploaded(size_t index) {
    if (index < pages_.size()) pages_[index].dirty = {};
}

// Glyph positions handed out earlier are void after this. revisions_ keeps counting, so new pages
// do not repeat old numbers.
void GlyphAtlas::Clear() {
    pages_.clear();
    shelves_.clear();
    glyphs_.clear();
    loggedFull_ = false;
}

}  // namespace engine
