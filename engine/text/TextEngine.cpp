/*
 * Lays out labels on demand and keeps the results in a least-recently-used cache. A request is
 * normalised, looked up by text and style, and on a miss handed to the shaper, which puts the
 * glyphs it needs into the atlas. The list owns the entries, newest first, and the hash set holds
 * iterators into it, so the two must change together. Cached quads point into atlas pages, which
 * is why Reset empties both.
 */
#include "engine/text/TextEngine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/text/TextShaper.h"

namespace engine {

// A capacity of 0 becomes 1. The set reserves one slot more than the capacity because Layout
// inserts a new entry before it evicts the oldest.
TextEngine::TextEngine(TextEngineConfig config)
    : atlas_(config.atlasPageSize, config.atlasMaxPages),
      shaper_(std::make_unique<TextShaper>(fonts_, atlas_)),
      capacity_(config.cacheCapacity == 0 ? 1 : config.cacheCapacity) {
    cache_.reserve(capacity_ + 1);
}

TextEngine::~TextEngine() = default;

FontChainId TextEngine::CreateChain(std::initializer_list<FontId> faces, std::string_view language) {
    return CreateChain(std::vector<FontId>(faces), language);
}

// Invalid and repeated faces are dropped and the order is kept, so A, none, B, A becomes A, B. Ids
// are the index plus one, which leaves 0 for kNoChain.
FontChainId TextEngine::CreateChain(const std::vector<FontId>& faces, std::string_view language) {
    FontChain chain;
    chain.language = std::string(language);
    for (FontId f : faces)
        if (fonts_.IsValid(f) && std::find(chain.faces.begin(), chain.faces.end(), f) == chain.faces.end())
            chain.faces.push_back(f);
    if (chain.faces.empty()) {
        log::Warning("[Text]", "font chain" + (language.empty() ? std::string() : " for " + std::string(language)) +
                                 " has no usable font; its labels stay empty");
        return kNoChain;
    }
    // Views ask again on every language switch; the same chain keeps its id (and its cached labels).
    for (size_t i = 0; i < chains_.size(); ++i)
        if (chains_[i].faces == chain.faces && chains_[i].language == chain.language)
            return static_cast<FontChainId>(i + 1);
    chains_.push_back(std::move(chain));
    return static_cast<FontChainId>(chains_.size());
}

// The pointer goes into a vector, so creating another chain can invalidate it.
const FontChain* TextEngine::Chain(FontChainId id) const {
    if (id == kNoChain || id > chains_.size()) return nullptr;
    return &chains_[id - 1];
}

size_t TextEngine::KeyHash::operator()(const KeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    auto mix = [&h](uint64_t v) { h ^= static_cast<size_t>(v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); };
    const TextStyle& s = k.style;
    mix(s.chain);
    mix(static_cast<uint64_t>(s.pixelSize));
    mix(std::hash<float>{}(s.maxWidth));
    mix(std::hash<float>{}(s.lineSpacing));
    // Each field has its own bits: centred, automatic direction and rich text give 0x10001.
    // literalAlign is not mixed in, so styles differing only there hash alike and KeyEq tells them
    // apart.
    mix((static_cast<uint64_t>(s.align) << 16) | (static_cast<uint64_t>(s.direction) << 8) | (s.richText ? 1u : 0u));
    mix(static_cast<uint64_t>(s.outlinePx));
    return h;
}

std::shared_ptr<const TextLayout> TextEngine::Layout(const TextStyle& requested, std::string_view utf8) {
    // Styles that lay out the same must share one cache entry (and a NaN width must not defeat the cache).
    TextStyle style = requested;
    style.pixelSize = std::clamp(style.pixelSize, 1, 1024);
    if (!std::isfinite(style.maxWidth) || style.maxWidth < 0) style.maxWidth = 0;
    // Must come before the clamp, which would let a NaN through.
    if (!std::isfinite(style.lineSpacing)) style.lineSpacing = 1;
    style.lineSpacing = std::clamp(style.lineSpacing, 0.1f, 10.0f);
    style.outlinePx = std::clamp(style.outlinePx, 0, 64);
    if (auto it = cache_.find(KeyView{utf8, style}); it != cache_.end()) {
        Lru::iterator node = *it;
        // Splicing relinks the node without moving it, so the iterator held in cache_ stays valid.
        lru_.splice(lru_.begin(), lru_, node);
        ++hits_;
        return node->layout;
    }

    auto layout = std::make_shared<TextLayout>();
    if (const FontChain* chain = Chain(style.chain); chain && !chain->faces.empty()) {
        shaper_->Build(*chain, style, utf8, *layout);
    } else if (!loggedNoChain_) {
        log::Warning("[Text]", "label laid out with no font chain (id " + std::to_string(style.chain) +
                                 "); it stays empty");
        loggedNoChain_ = true;
    }
    ++builds_;

    lru_.push_front(Entry{std::string(utf8), style, layout});
    cache_.insert(lru_.begin());
    while (lru_.size() > capacity_) {
        auto last = std::prev(lru_.end());
        // The set hashes the text inside the node, so it has to let go before the node is freed.
        cache_.erase(last);
        lru_.erase(last);
    }
    return layout;
}

uint64_t TextEngine::ShapeCount() const { return shaper_->ShapeCount(); }

void TextEngine::ClearCache() {
    cache_.clear();
    lru_.clear();
}

void TextEngine::Reset() {
    ClearCache();
    atlas_.Clear();
    ++resets_;
}

void TextEngine::UnloadFont(FontId id) {
    if (!fonts_.IsValid(id)) return;
    // A chain keeps its id even when this empties it. Layouts built with the font are dropped
    // next, and the font itself is closed last.
    for (FontChain& c : chains_) std::erase(c.faces, id);
    Reset();
    fonts_.Unload(id);
}

size_t TextEngine::AtlasBytes() const {
    size_t n = 0;
    for (size_t i = 0; i < atlas_.PageCount(); ++i) n += atlas_.Page(i).pixels.capacity();
    return n;
}

}  // namespace engine
