// What the UI draws with: the text engine, the sprite atlas and the font chains by name and language.
// Set once at start-up by whoever owns them; components read them when they lay out or draw.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/text/TextLayout.h"

namespace engine {
class TextEngine;
class EmojiAtlas;
}  // namespace engine

namespace engine::ui {

// Without a text engine labels draw nothing (logged once).
void SetTextEngine(TextEngine* text);
TextEngine* GetTextEngine();

// Sprites named by Image come from this atlas; nothing set means every named sprite is missing.
void SetSpriteAtlas(const EmojiAtlas* atlas);
const EmojiAtlas* GetSpriteAtlas();

// A label names its font ("" is "default"); the chain used is the one registered for the current
// language, else the one registered for any language (""), else the "default" font's.
void RegisterFontChain(std::string_view font, std::string_view language, FontChainId chain);
void ClearFontChains();
void SetTextLanguage(std::string_view language);
std::string_view TextLanguage();
FontChainId ResolveFontChain(std::string_view font);

// Bumped by every change above; labels and images re-resolve (and re-lay out) when it moves.
// Call InvalidateText() after TextEngine::Reset(), whose old layouts point at dropped glyphs.
uint32_t ResourceGeneration();
void InvalidateText();

}  // namespace engine::ui
