// The pre-rendered emoji atlas (made at build time by tools/emoji-atlas): where each emoji of the
// progression and each UI sprite sits in emoji_atlas.png.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"
#include "engine/text/GlyphAtlas.h"

namespace engine {

struct EmojiSprite {
    std::string name;
    int value = -1;    // position in the progression; -1 for UI sprites
    AtlasRect rect;    // pixels in the atlas image, including the cell's transparent padding
    Vec2 uvMin, uvMax; // origin top-left
};

class EmojiAtlas {
public:
    // Reads the index through the asset roots. On any problem: one log line, false, and an empty atlas.
    bool Load(std::string_view assetPath = "Emoji/emoji_atlas.json");
    bool LoadFile(const std::string& jsonPath);

    bool IsLoaded() const { return !sprites_.empty(); }
    int ProgressionCount() const { return static_cast<int>(byValue_.size()); }
    // Progression emoji by block value; nullptr outside 0..ProgressionCount()-1.
    const EmojiSprite* ByValue(int value) const;
    // Progression names and UI sprite keys ("bomb", "heart", "gear", ...).
    const EmojiSprite* ByName(std::string_view name) const;
    const std::vector<EmojiSprite>& Sprites() const { return sprites_; }

    const std::string& ImagePath() const { return imagePath_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Decodes the image as RGBA8 with straight alpha; false (logged) when it is missing or unreadable.
    bool LoadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;

private:
    bool Parse(const std::string& text, const std::string& dir, const std::string& shownPath);

    std::vector<EmojiSprite> sprites_;
    std::vector<size_t> byValue_;
    std::unordered_map<std::string, size_t> byName_;
    std::string imagePath_;
    std::string rawPath_;  // the same pixels undecoded, when the index names them
    int width_ = 0, height_ = 0;
};

}  // namespace engine
