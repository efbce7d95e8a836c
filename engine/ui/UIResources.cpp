/*
 * Keeps the UI's text engine, sprite atlas, font chains and language in one static record. Changes
 * raise a generation counter, which users of these resources compare with the value they last saw.
 * The engine and atlas are held as plain pointers and not deleted here, so their owner must keep
 * them alive while set.
 */
#include "engine/ui/UIResources.h"

#include <string>
#include <vector>

namespace engine::ui {

namespace {
struct ChainEntry {
    std::string font, language;
    FontChainId chain;
};
struct Resources {
    TextEngine* text = nullptr;
    const EmojiAtlas* atlas = nullptr;
    std::vector<ChainEntry> chains;
    std::string language;
    // Starts at 1, so a reader that begins with 0 sees a change on its first comparison.
    uint32_t generation = 1;
};
Resources& R() {
    static Resources r;
    return r;
}
}  // namespace

void SetTextEngine(TextEngine* text) {
    R().text = text;
    ++R().generation;
}
TextEngine* GetTextEngine() { return R().text; }

void SetSpriteAtlas(const EmojiAtlas* atlas) {
    R().atlas = atlas;
    ++R().generation;
}
const EmojiAtlas* GetSpriteAtlas() { return R().atlas; }

// Registering the same font and language again replaces the chain, so each pair has one entry.
void RegisterFontChain(std::string_view font, std::string_view language, FontChainId chain) {
    if (font.empty()) font = "default";
    for (auto& e : R().chains)
        if (e.font == font && e.language == language) {
            e.chain = chain;
            ++R().generation;
            return;
        }
    R().chains.push_back({std::string(font), std::string(language), chain});
    ++R().generation;
}

void ClearFontChains() {
    R().chains.clear();
    ++R().generation;
}

void SetTextLanguage(std::string_view language) {
    // Setting the current language again leaves the generation alone and causes no new layout.
    if (R().language == language) return;
    R().language = std::string(language);
    ++R().generation;
}
std::string_view TextLanguage() { return R().language; }

FontChainId ResolveFontChain(std::string_view font) {
    if (font.empty()) font = "default";
    const auto& chains = R().chains;
    auto find = [&](std::string_view f, std::string_view lang) -> FontChainId {
        for (const auto& e : chains)
            if (e.font == f && e.language == lang) return e.chain;
        return kNoChain;
    };
    // For "title" in "ja" the order is title/ja, title/any, default/ja, default/any, then
    // kNoChain.
    FontChainId c = find(font, R().language);
    if (c == kNoChain) c = find(font, "");
    if (c == kNoChain && font != "default") {
        c = find("default", R().language);
        if (c == kNoChain) c = find("default", "");
    }
    return c;
}

uint32_t ResourceGeneration() { return R().generation; }
void InvalidateText() { ++R().generation; }

}  // namespace engine::ui
