/*
 * Turns material names into shared, cached assets. Get looks in the cache, then Load tries a JSON
 * file, then the emoji prefix, and otherwise hands out one neutral default, so callers get a
 * usable material even for a bad name. The palette and the emoji atlas are read on first need and
 * tried once until Clear. An asset carries only a slot for its texture; the image itself is loaded
 * when Resolve is first called on that slot, and materials naming the same source share it.
 */
#include "engine/scene/MaterialLibrary.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {

namespace {

constexpr const char* kTag = "[Material]";
constexpr const char* kPalettePath = "Materials/emoji_palette.json";

// Used where the palette file is missing: soft pastels that sit well behind a colour emoji.
const Color kFallbackPalette[] = {
    {0.55f, 0.80f, 1.00f, 1}, {1.00f, 0.62f, 0.62f, 1}, {0.62f, 0.88f, 0.55f, 1}, {1.00f, 0.82f, 0.45f, 1},
    {0.78f, 0.66f, 1.00f, 1}, {1.00f, 0.66f, 0.84f, 1}, {0.52f, 0.90f, 0.84f, 1}, {1.00f, 0.72f, 0.50f, 1},
};

// Takes a hex string or three or four numbers; with three, alpha stays 1, so [1, 0.5, 0] gives {1,
// 0.5, 0, 1}. An array is collected in a local first, so one with a wrong element leaves out as it
// was. Numbers are not clamped.
bool ReadColor(const nlohmann::json& j, Color& out) {
    if (j.is_string()) return Color::FromHex(j.get_ref<const std::string&>().c_str(), out);
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            c[i] = j[i].get<float>();
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return false;
}

// The whole text has to be a number: "12" passes, while "12a", "+12" and a value too large for int
// fail. That lets MakeEmoji treat the rest as sprite names.
bool ParseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

MaterialAsset NeutralDefault() {
    MaterialAsset a;
    a.name = "Default";
    a.material = Material::Lit({0.82f, 0.82f, 0.84f, 1});
    a.material.gloss = 0.25f;
    a.isDefault = true;
    return a;
}

// Colour spreads into fully transparent texels so filtering at an emoji's edge blends toward the
// emoji's own colour instead of black (which shows as a dark rim on a decal).
void BleedIntoTransparent(std::vector<uint8_t>& rgba, int w, int h, int passes) {
    // 1 marks a texel whose colour may be spread. At the start that is each texel with some alpha;
    // the alpha itself is never changed, so filled texels stay invisible.
    std::vector<uint8_t> filled(size_t(w) * size_t(h));
    for (size_t i = 0; i < filled.size(); ++i) filled[i] = rgba[i * 4 + 3] > 0;
    std::vector<size_t> grow;
    for (int pass = 0; pass < passes; ++pass) {
        grow.clear();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = size_t(y) * size_t(w) + size_t(x);
                if (filled[i]) continue;
                int sum[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        size_t j = size_t(ny) * size_t(w) + size_t(nx);
                        if (filled[j] != 1) continue;
                        for (int c = 0; c < 3; ++c) sum[c] += rgba[j * 4 + size_t(c)];
                        ++n;
                    }
                if (n == 0) continue;
                // The plain average of the filled neighbours: reds of 200, 100 and 90 give 390 / 3
                // = 130.
                for (int c = 0; c < 3; ++c) rgba[i * 4 + size_t(c)] = uint8_t(sum[c] / n);
                grow.push_back(i);
            }
        // Nothing grew, so no empty texel touches a filled one and later passes would find the
        // same.
        if (grow.empty()) break;
        for (size_t i : grow) filled[i] = 1;  // sources from the next pass on
    }
}

}  // namespace

// The default is built up front, so Missing and Load have something to return whatever files
// exist. Failed names share this one asset, which is why its own name is "Default" and not the
// name asked for.
MaterialLibrary::MaterialLibrary() : default_(std::make_shared<const MaterialAsset>(NeutralDefault())) {}
MaterialLibrary::~MaterialLibrary() = default;

MaterialLibrary& MaterialLibrary::Shared() {
    static MaterialLibrary library;
    return library;
}

// Failures are cached as well: a missing name maps to the default, so its warning comes once and
// the file isn't looked for again until Clear.
MaterialHandle MaterialLibrary::Get(std::string_view name) {
    if (auto it = cache_.find(std::string(name)); it != cache_.end()) return it->second;
    MaterialHandle m = Load(name);
    cache_.emplace(std::string(name), m);
    return m;
}

bool MaterialLibrary::IsCached(std::string_view name) const { return cache_.count(std::string(name)) != 0; }

MaterialHandle MaterialLibrary::Missing(std::string_view name, const std::string& why) {
    log::Warning(kTag, "material '" + std::string(name) + "' " + why + ": using the neutral default");
    return default_;
}

MaterialHandle MaterialLibrary::Load(std::string_view name) {
    if (name.empty()) return Missing(name, "has no name");
    std::string path = "Materials/" + std::string(name) + ".json";
    // The file comes before the emoji prefix, so a file with an emoji material's full name
    // replaces the generated one. "Sky" is read from Materials/Sky.json.
    if (auto text = paths::ReadAssetText(path)) {
        MaterialHandle m = Parse(name, *text);
        // Null means Parse has already logged why, so the default is returned without a second
        // warning.
        return m ? m : default_;
    }
    std::string_view prefix = kEmojiPrefix;
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix)
        return MakeEmoji(name, name.substr(prefix.size()));
    return Missing(name, "not found (" + path + ")");
}

MaterialHandle MaterialLibrary::Parse(std::string_view name, const std::string& text) {
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next test
    // catches.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        log::Warning(kTag, "material '" + std::string(name) + "' is not a JSON object: using the neutral default");
        return nullptr;
    }
    auto asset = std::make_shared<MaterialAsset>();
    asset->name = std::string(name);
    if (!ParseInto(j, asset->name, *asset)) return nullptr;
    return asset;
}

// Fields are optional and judged one by one: a wrong one is logged and skipped, and the material
// keeps the value it had.
bool MaterialLibrary::ParseInto(const nlohmann::json& j, const std::string& name, MaterialAsset& out) {
    auto wrong = [&](const char* field, const char* expected) {
        log::Warning(kTag, "material '" + name + "': field '" + field + "' should be " + expected + ", ignored");
    };
    Material& m = out.material;
    // Read before the other fields because a Gradient or Sky kind replaces the whole material
    // below, which would wipe anything set earlier.
    if (auto it = j.find("kind"); it != j.end()) {
        // A value that isn't a string becomes empty text, matches no kind and so ends in the same
        // warning as an unknown word.
        std::string k = it->is_string() ? it->get<std::string>() : "";
        if (k == "Lit") m.kind = ShaderKind::Lit;
        else if (k == "Unlit") m.kind = ShaderKind::Unlit;
        else if (k == "Gradient") m.kind = ShaderKind::Gradient;
        else if (k == "Sky") m.kind = ShaderKind::Sky;
        else wrong("kind", "Lit, Unlit, Gradient or Sky");
    }
    // The gradient kinds start from a readable pair so a file naming one colour still shows something.
    if (m.kind == ShaderKind::Gradient) m = Material::Gradient({0.55f, 0.75f, 1, 1}, {0.9f, 0.95f, 1, 1});
    if (m.kind == ShaderKind::Sky) m = Material::Sky({0.36f, 0.62f, 0.98f, 1}, {0.86f, 0.93f, 1.0f, 1});
    if (auto it = j.find("blend"); it != j.end()) {
        std::string b = it->is_string() ? it->get<std::string>() : "";
        if (b == "Opaque") m.blend = BlendMode::Opaque;
        else if (b == "Alpha") m.blend = BlendMode::Alpha;
        else if (b == "Additive") m.blend = BlendMode::Additive;
        else wrong("blend", "Opaque, Alpha or Additive");
    }
    if (auto it = j.find("colors"); it != j.end()) {
        if (!it->is_object()) {
            wrong("colors", "an object of named colours");
        } else {
            for (auto c = it->begin(); c != it->end(); ++c) {
                Color value;
                if (ReadColor(c.value(), value))
                    m.SetColor(c.key(), value);
                else
                    wrong(c.key().c_str(), "a colour (\"#RRGGBB\" or [r, g, b, a])");
            }
        }
    }
    if (auto it = j.find("gloss"); it != j.end()) {
        if (it->is_number()) m.gloss = it->get<float>();
        else wrong("gloss", "a number");
    }
    if (auto it = j.find("textureMode"); it != j.end()) {
        std::string t = it->is_string() ? it->get<std::string>() : "";
        if (t == "Multiply") m.textureMode = TextureMode::Multiply;
        else if (t == "Decal") m.textureMode = TextureMode::Decal;
        else wrong("textureMode", "Multiply or Decal");
    }
    for (const char* flag : {"castShadows", "receiveShadows"}) {
        if (auto it = j.find(flag); it != j.end()) {
            if (!it->is_boolean()) {
                wrong(flag, "true or false");
                continue;
            }
            (std::string_view(flag) == "castShadows" ? m.castShadows : m.receiveShadows) = it->get<bool>();
        }
    }
    // Remembers that the file chose its own rectangle, which then wins over the emoji's place in
    // the atlas.
    bool uvGiven = false;
    if (auto it = j.find("uvRect"); it != j.end()) {
        if (it->is_array() && it->size() == 4 && (*it)[0].is_number() && (*it)[1].is_number() &&
            (*it)[2].is_number() && (*it)[3].is_number()) {
            m.uvRect = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
            uvGiven = true;
        } else {
            wrong("uvRect", "[x, y, w, h]");
        }
    }
    if (auto it = j.find("texture"); it != j.end()) {
        if (it->is_string()) {
            out.texture = SlotFor(it->get<std::string>());
        } else if (it->is_object() && it->contains("emoji")) {
            // The contains test above matters: on a const object, this operator must not be used
            // with an absent key.
            const nlohmann::json& e = (*it)["emoji"];
            const EmojiAtlas* atlas = Atlas();
            const EmojiSprite* sprite = nullptr;
            // A whole number is looked up by value and a string by sprite name; other types find
            // nothing and get the warning below.
            if (atlas && e.is_number_integer()) sprite = atlas->ByValue(e.get<int>());
            if (atlas && e.is_string()) sprite = atlas->ByName(e.get<std::string>());
            if (sprite) {
                out.texture = SlotFor(TextureSlot::kEmojiAtlas);
                // Sprites store two corners while uvRect wants a corner and a size: (0.25, 0.5) to
                // (0.375, 0.625) becomes {0.25, 0.5, 0.125, 0.125}.
                if (!uvGiven)
                    m.uvRect = {sprite->uvMin.x, sprite->uvMin.y, sprite->uvMax.x - sprite->uvMin.x,
                                sprite->uvMax.y - sprite->uvMin.y};
            } else if (atlas) {
                log::Warning(kTag, "material '" + name + "': no emoji " + e.dump() + " in the atlas, untextured");
            }
        } else {
            wrong("texture", "an asset path or {\"emoji\": value or sprite name}");
        }
    }
    return true;
}

// Builds a lit decal material from the text after the prefix, which is either an emoji's value or
// its sprite name. Without an atlas a value still gives a plain coloured block, since the palette
// alone answers for it.
MaterialHandle MaterialLibrary::MakeEmoji(std::string_view name, std::string_view key) {
    int value = -1;
    bool byValue = ParseInt(key, value);
    const EmojiAtlas* atlas = Atlas();
    const EmojiSprite* sprite = nullptr;
    if (atlas) sprite = byValue ? atlas->ByValue(value) : atlas->ByName(key);
    if (atlas && !sprite) return Missing(name, "names no emoji of the atlas");
    if (!byValue && sprite && sprite->value >= 0) {
        value = sprite->value;  // a progression emoji named by its name keeps its value's colour
        byValue = true;
    }
    // A name can't be checked or matched to a value without the atlas, so it gets the default.
    if (!atlas && !byValue) return Missing(name, "needs the emoji atlas, which is unavailable");

    auto asset = std::make_shared<MaterialAsset>();
    asset->name = std::string(name);
    asset->material = Material::Lit(byValue ? EmojiColor(value) : SpriteColor(key));
    // Has to follow the colour lookup above: that call loads the palette file, which may set
    // emojiGloss_.
    asset->material.gloss = emojiGloss_;
    asset->material.textureMode = TextureMode::Decal;
    if (sprite) {
        asset->texture = SlotFor(TextureSlot::kEmojiAtlas);
        asset->material.uvRect = {sprite->uvMin.x, sprite->uvMin.y, sprite->uvMax.x - sprite->uvMin.x,
                                  sprite->uvMax.y - sprite->uvMin.y};
    }
    return asset;
}

void MaterialLibrary::LoadPalette() {
    if (paletteLoaded_) return;
    // Set before reading, so a missing or broken file is tried and logged once, not on each colour
    // lookup.
    paletteLoaded_ = true;
    auto text = paths::ReadAssetText(kPalettePath);
    nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!text || j.is_discarded() || !j.is_object()) {
        log::Warning(kTag, std::string(kPalettePath) + (text ? " is not a JSON object" : " not found") +
                               ": using the built-in block colours");
    } else {
        if (auto it = j.find("colors"); it != j.end() && it->is_array())
            for (const auto& c : *it) {
                Color value;
                // A skipped colour leaves no gap: the ones after it move up and so belong to lower
                // values.
                if (ReadColor(c, value)) palette_.push_back(value);
                else log::Warning(kTag, std::string(kPalettePath) + ": colour " + c.dump() + " skipped");
            }
        if (auto it = j.find("sprites"); it != j.end() && it->is_object())
            for (auto c = it->begin(); c != it->end(); ++c) {
                Color value;
                if (ReadColor(c.value(), value)) spriteColors_[c.key()] = value;
            }
        if (auto it = j.find("gloss"); it != j.end() && it->is_number()) emojiGloss_ = it->get<float>();
    }
    // Also covers a valid file without a usable colour; its sprite colours and gloss still count.
    // EmojiColor relies on the list not being empty, as it divides by its size.
    if (palette_.empty()) palette_.assign(std::begin(kFallbackPalette), std::end(kFallbackPalette));
}

Color MaterialLibrary::EmojiColor(int value) {
    LoadPalette();
    // Negative values take the first colour, and values past the end wrap round: with eight
    // colours, 11 uses index 3.
    if (value < 0) value = 0;
    return palette_[size_t(value) % palette_.size()];
}

Color MaterialLibrary::SpriteColor(std::string_view sprite) {
    LoadPalette();
    auto it = spriteColors_.find(std::string(sprite));
    // White leaves a sprite without an entry untinted.
    return it != spriteColors_.end() ? it->second : Color::White();
}

// Gives null when the atlas can't be loaded, with one warning for the first try only. The pointer
// is to a member, whose contents Clear replaces.
const EmojiAtlas* MaterialLibrary::Atlas() {
    if (!atlasTried_) {
        atlasTried_ = true;
        if (!atlas_.Load()) log::Warning(kTag, "emoji atlas unavailable: emoji materials are plain colours");
    }
    return atlas_.IsLoaded() ? &atlas_ : nullptr;
}

std::shared_ptr<TextureSlot> MaterialLibrary::SlotFor(const std::string& source) {
    // Indexing inserts an empty pointer for a new source, which is filled in at once. Since the
    // slot is shared, loading it for one material serves all that name the same source.
    auto& slot = slots_[source];
    if (!slot) {
        slot = std::make_shared<TextureSlot>();
        slot->source = source;
    }
    return slot;
}

TexturePtr MaterialLibrary::LoadAtlasTexture() {
    const EmojiAtlas* atlas = Atlas();
    if (!atlas) return nullptr;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!atlas->LoadPixels(rgba, w, h)) return nullptr;
    // Done before the upload, because linear filtering and mipmaps mix neighbouring texels. Four
    // passes carry colour up to four texels outward.
    BleedIntoTransparent(rgba, w, h, 4);
    TextureOptions opt;
    opt.linear = true;
    opt.mipmaps = true;
    return Share(Texture::FromRgba(w, h, rgba.data(), opt));
}

// Returns a reference into the slot, or to a static empty pointer while textures are off, so a
// caller that outlives the slot needs its own copy.
const TexturePtr& MaterialLibrary::Resolve(TextureSlot& slot) {
    static const TexturePtr kNone;
    // Tested before the slot is marked, so a slot asked for while textures are off can still load
    // later.
    if (!texturesEnabled_) return kNone;
    if (!slot.tried) {
        // A failed load counts as a try too: the slot then answers with an empty pointer, without
        // searching or warning again, until ReleaseTextures.
        slot.tried = true;
        if (slot.source == TextureSlot::kEmojiAtlas) {
            slot.texture = LoadAtlasTexture();
        } else if (auto full = paths::FindAsset(slot.source)) {
            slot.texture = Share(Texture::FromFile(*full));
        } else {
            log::Warning(kTag, "texture '" + slot.source + "' not found: drawing untextured");
        }
    }
    return slot.texture;
}

// Keeps the slots and the materials that point at them. With the mark taken back, the next Resolve
// loads the texture afresh.
void MaterialLibrary::ReleaseTextures() {
    for (auto& [source, slot] : slots_) {
        slot->texture.reset();
        slot->tried = false;
    }
}

void MaterialLibrary::Clear() {
    // Comes before the slots are dropped: assets still held elsewhere keep their slots alive, and
    // those have to let go of their textures too.
    ReleaseTextures();
    cache_.clear();
    slots_.clear();
    // Back to the state before first use, so the next lookups read the palette and the atlas
    // again. The default asset stays, as handles to it remain valid.
    paletteLoaded_ = false;
    palette_.clear();
    spriteColors_.clear();
    emojiGloss_ = 0.45f;
    atlasTried_ = false;
    atlas_ = EmojiAtlas();
}

}  // namespace engine
