// Materials as data: assets/Materials/<Name>.json, loaded by name and cached. Names "Emoji/<value>" and
// "Emoji/<sprite>" are made from the emoji atlas when no file of that name exists, tinted from
// Materials/emoji_palette.json. Everything here is CPU only; textures load when a renderer asks.
//
// File form:
//   { "kind": "Lit" | "Unlit" | "Gradient" | "Sky",
//     "blend": "Opaque" | "Alpha" | "Additive",
//     "colors": { "_Color": "#RRGGBB" or "#RRGGBBAA" or [r, g, b, a] },
//     "texture": "Textures/Board.png" | { "emoji": 7 } | { "emoji": "bomb" },
//     "uvRect": [x, y, w, h], "textureMode": "Multiply" | "Decal", "gloss": 0.35,
//     "castShadows": true, "receiveShadows": true }
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/render/Material.h"
#include "engine/text/EmojiAtlas.h"

namespace engine {

// Where a material's picture comes from; the GL texture is made on first use by a renderer.
struct TextureSlot {
    static constexpr const char* kEmojiAtlas = "@emoji";
    std::string source;  // an asset path, or kEmojiAtlas
    TexturePtr texture;
    bool tried = false;
};

struct MaterialAsset {
    std::string name;
    Material material;                     // its texture stays empty: see `texture`
    std::shared_ptr<TextureSlot> texture;  // none: untextured
    bool isDefault = false;                // the name was missing; this is the neutral stand-in
};
using MaterialHandle = std::shared_ptr<const MaterialAsset>;

class MaterialLibrary {
public:
    static constexpr const char* kEmojiPrefix = "Emoji/";

    MaterialLibrary();
    ~MaterialLibrary();
    MaterialLibrary(const MaterialLibrary&) = delete;
    MaterialLibrary& operator=(const MaterialLibrary&) = delete;

    // The library every scene component reads.
    static MaterialLibrary& Shared();

    // Cached by name. A missing or broken material logs one "[Material]" line and gives the neutral
    // default (cached under that name, so the line is not repeated).
    MaterialHandle Get(std::string_view name);
    bool IsCached(std::string_view name) const;
    size_t CachedCount() const { return cache_.size(); }
    // The neutral light-grey lit stand-in.
    const MaterialHandle& Default() const { return default_; }
    // Parses a material file's text; nothing (and a log line) when it is not one.
    MaterialHandle Parse(std::string_view name, const std::string& text);

    // The block colour of an emoji value, from the palette file (cycled), and of a UI sprite.
    Color EmojiColor(int value);
    Color SpriteColor(std::string_view sprite);
    // The atlas index, read on first need; nullptr when it is missing (logged once).
    const EmojiAtlas* Atlas();

    // Texture loading needs a GL context: a renderer turns it on while it lives.
    void SetTexturesEnabled(bool enabled) { texturesEnabled_ = enabled; }
    bool TexturesEnabled() const { return texturesEnabled_; }
    // The slot's texture, loaded once while textures are enabled; empty otherwise or when it fails.
    const TexturePtr& Resolve(TextureSlot& slot);
    // Frees every GL texture (call while the context is still current); slots load again later.
    void ReleaseTextures();
    // Forgets every cached material, the palette and the atlas (tests, asset reloads).
    void Clear();

private:
    MaterialHandle Load(std::string_view name);
    MaterialHandle MakeEmoji(std::string_view name, std::string_view key);
    MaterialHandle Missing(std::string_view name, const std::string& why);
    bool ParseInto(const nlohmann::json& j, const std::string& name, MaterialAsset& out);
    void LoadPalette();
    TexturePtr LoadAtlasTexture();
    std::shared_ptr<TextureSlot> SlotFor(const std::string& source);

    std::unordered_map<std::string, MaterialHandle> cache_;
    std::unordered_map<std::string, std::shared_ptr<TextureSlot>> slots_;
    MaterialHandle default_;
    bool texturesEnabled_ = false;

    bool paletteLoaded_ = false;
    std::vector<Color> palette_;
    std::unordered_map<std::string, Color> spriteColors_;
    float emojiGloss_ = 0.45f;

    bool atlasTried_ = false;
    EmojiAtlas atlas_;
};

}  // namespace engine
