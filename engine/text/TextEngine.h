// Text for every label: fonts, fallback chains, shaping (Arabic, CJK, mixed scripts), wrapping, the glyph
// atlas and a cache of laid-out labels. Renderer-independent: the renderer uploads atlas pages and draws quads.
//
//   engine::TextEngine text;
//   auto latin = text.Fonts().Load("Fonts/NotoSans-Regular.ttf");
//   auto arabic = text.Fonts().Load("Fonts/NotoNaskhArabic-Regular.ttf");
//   engine::TextStyle style;
//   style.chain = text.CreateChain({arabic, latin}, "ar");
//   auto layout = text.Layout(style, "<color=#FFEB04>+128</color>");
//
// Laying out the same text with the same style again is a cache hit: it shapes and allocates nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"

namespace engine {

class TextShaper;

struct TextEngineConfig {
    int atlasPageSize = 1024;
    int atlasMaxPages = 8;
    size_t cacheCapacity = 512;  // laid-out labels kept; the least recently used goes first
};

// Fonts tried in order for each character: the language's font first, then fallbacks (Latin, ...).
struct FontChain {
    std::vector<FontId> faces;  // valid ids only
    std::string language;       // BCP 47 tag for shaping ("ar", "ja", "zh-Hans", "ko"), may be empty
};

class TextEngine {
public:
    explicit TextEngine(TextEngineConfig config = {});
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    FontLibrary& Fonts() { return fonts_; }

    // Missing fonts (kNoFont) are left out; kNoChain when none is left (logged).
    FontChainId CreateChain(std::initializer_list<FontId> faces, std::string_view language = {});
    FontChainId CreateChain(const std::vector<FontId>& faces, std::string_view language = {});
    const FontChain* Chain(FontChainId id) const;

    // Lays out UTF-8 text; the result is shared with the cache and stays valid while held.
    // An unknown chain gives an empty layout; the first such label logs one line.
    std::shared_ptr<const TextLayout> Layout(const TextStyle& style, std::string_view utf8);

    GlyphAtlas& Atlas() { return atlas_; }
    const GlyphAtlas& Atlas() const { return atlas_; }

    // HarfBuzz shaping calls so far: a label that did not change must not move this.
    uint64_t ShapeCount() const;
    // Layouts built (cache misses) and served from the cache.
    uint64_t BuildCount() const { return builds_; }
    uint64_t HitCount() const { return hits_; }
    size_t CachedCount() const { return cache_.size(); }
    void ClearCache();
    // Forgets cached layouts and atlas glyphs (e.g. after a language switch frees its fonts' glyphs).
    void Reset();
    // How many times Reset() ran: a layout kept from before a reset points at glyphs that are gone.
    uint64_t ResetCount() const { return resets_; }
    // Closes a font: it leaves every chain (a chain left with none draws nothing), and the cache and
    // the atlas are emptied, so its glyph pages are freed. Call ui::InvalidateText() afterwards.
    void UnloadFont(FontId id);
    // Bytes held by open fonts and by atlas pages.
    size_t FontBytes() const { return fonts_.BytesHeld(); }
    size_t AtlasBytes() const;

private:
    struct KeyView {
        std::string_view text;
        TextStyle style;
    };
    struct Entry {
        std::string text;
        TextStyle style;
        std::shared_ptr<const TextLayout> layout;
    };
    using Lru = std::list<Entry>;
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const KeyView& k) const;
        size_t operator()(const Lru::iterator& it) const { return (*this)(KeyView{it->text, it->style}); }
    };
    struct KeyEq {
        using is_transparent = void;
        static KeyView View(const KeyView& k) { return k; }
        static KeyView View(const Lru::iterator& it) { return {it->text, it->style}; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            const KeyView x = View(a), y = View(b);
            return x.style == y.style && x.text == y.text;
        }
    };

    FontLibrary fonts_;
    GlyphAtlas atlas_;
    std::vector<FontChain> chains_;
    std::unique_ptr<TextShaper> shaper_;
    size_t capacity_;
    Lru lru_;
    std::unordered_set<Lru::iterator, KeyHash, KeyEq> cache_;  // finds by KeyView without building a key
    uint64_t builds_ = 0, hits_ = 0, resets_ = 0;
    bool loggedNoChain_ = false;
};

}  // namespace engine
