/*
 * Turns a JSON index into one list of sprites and two lookups into it, by progression value and by
 * name. Load resolves an asset path and hands over to LoadFile, which empties the object, reads
 * the text and lets Parse fill it; a failed Parse empties it again, so callers see a whole atlas
 * or none. Both lookups hold positions in the sprite list, not copies. LoadPixels is a separate,
 * later step that relies on the paths and size Parse stored and keeps no pixels itself.
 */
#include "engine/text/EmojiAtlas.h"

#include <cstdio>

#include <stb_image.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {
namespace {

// Accepts an entry only if its rectangle is four integers, not empty and wholly inside the image.
// In a 100 pixel wide image, x 90 with w 10 passes because the right edge may equal the width,
// while w 11 fails. A missing value becomes -1, which the progression loop in Parse then rejects.
bool ReadSprite(const nlohmann::json& j, int width, int height, EmojiSprite& out) {
    if (!j.is_object() || !j.contains("rect") || !j["rect"].is_array() || j["rect"].size() != 4) return false;
    const auto& r = j["rect"];
    for (const auto& v : r)
        if (!v.is_number_integer()) return false;
    out.name = j.value("name", std::string());
    out.value = j.value("value", -1);
    out.rect = {r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()};
    if (out.rect.Empty() || out.rect.x < 0 || out.rect.y < 0 || out.rect.x + out.rect.w > width ||
        out.rect.y + out.rect.h > height)
        return false;
    // UVs follow from the rectangle, so a stale or hand-edited uv field cannot disagree with it.
    out.uvMin = {static_cast<float>(out.rect.x) / width, static_cast<float>(out.rect.y) / height};
    // The far corner is exclusive: a 64 x 64 sprite at (64, 0) in a 256 x 128 image runs from UV
    // (0.25, 0) to (0.5, 0.5).
    out.uvMax = {static_cast<float>(out.rect.x + out.rect.w) / width,
                 static_cast<float>(out.rect.y + out.rect.h) / height};
    return true;
}

}  // namespace

// A path that is not found also drops whatever atlas was loaded before, just as a failed LoadFile
// does.
bool EmojiAtlas::Load(std::string_view assetPath) {
    auto full = paths::FindAsset(assetPath);
    if (!full) {
        *this = {};
        log::Warning("[Emoji]", "emoji atlas not found: " + std::string(assetPath));
        return false;
    }
    return LoadFile(*full);
}

bool EmojiAtlas::LoadFile(const std::string& jsonPath) {
    *this = {};
    auto text = paths::ReadFile(jsonPath);
    if (!text) {
        log::Warning("[Emoji]", "cannot read emoji atlas " + jsonPath);
        return false;
    }
    // A bare file name has no folder part, so "." stands in and the image path is still built as
    // folder, slash, name.
    const size_t slash = jsonPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : jsonPath.substr(0, slash);
    if (!Parse(*text, dir, jsonPath)) {
        *this = {};
        return false;
    }
    return true;
}

// Writes members as it goes, so a false return can leave them half filled; the caller has to reset
// the object then. It also expects empty lists on entry, because the progression check counts from
// the current size of byValue_.
bool EmojiAtlas::Parse(const std::string& text, const std::string& dir, const std::string& shownPath) {
    // The false turns off parse exceptions; bad text comes back as a discarded value, tested next.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        log::Warning("[Emoji]", "emoji atlas is not valid JSON: " + shownPath);
        return false;
    }
    width_ = j.value("width", 0);
    height_ = j.value("height", 0);
    const std::string image = j.value("image", std::string());
    // The image sits beside the index; a name that climbs out of that folder is refused.
    if (width_ <= 0 || height_ <= 0 || image.empty() || image.find('/') != std::string::npos ||
        image.find('\\') != std::string::npos || image == "..") {
        log::Warning("[Emoji]", "emoji atlas has a bad size or image name: " + shownPath);
        return false;
    }
    imagePath_ = dir + "/" + image;
    // Optional: the pixels undecoded (width x height x RGBA), beside the image under the same rules.
    const std::string raw = j.value("raw", std::string());
    rawPath_.clear();
    if (!raw.empty() && raw.find('/') == std::string::npos && raw.find('\\') == std::string::npos && raw != "..")
        rawPath_ = dir + "/" + raw;

    const auto& progression = j.contains("progression") ? j["progression"] : nlohmann::json::array();
    const auto& sprites = j.contains("sprites") ? j["sprites"] : nlohmann::json::object();
    if (!progression.is_array() || !sprites.is_object()) {
        log::Warning("[Emoji]", "emoji atlas lists are malformed: " + shownPath);
        return false;
    }
    for (const auto& e : progression) {
        EmojiSprite s;
        // Each entry must carry its own position: the first has value 0, the next 1, and so on.
        // One bad entry fails the whole atlas, since skipping it would shift every later value.
        if (!ReadSprite(e, width_, height_, s) || s.value != static_cast<int>(byValue_.size())) {
            log::Warning("[Emoji]", "emoji atlas progression entry " + std::to_string(byValue_.size()) +
                                      " is malformed or out of order: " + shownPath);
            return false;
        }
        // Taken before the sprite is appended, so the current size is exactly the index it is
        // about to get.
        byValue_.push_back(sprites_.size());
        sprites_.push_back(std::move(s));
    }
    for (const auto& [key, e] : sprites.items()) {
        EmojiSprite s;
        // UI sprites are found by name and not by position, so a bad one can be left out without
        // disturbing the rest.
        if (!ReadSprite(e, width_, height_, s)) {
            log::Warning("[Emoji]", "emoji atlas sprite " + key + " is malformed; skipped");
            continue;
        }
        // The object key overrides any name inside the entry, and a value given there is dropped.
        s.name = key;
        s.value = -1;
        sprites_.push_back(std::move(s));
    }
    // Built once the list is complete. emplace keeps the first holder of a name, so a progression
    // emoji wins over a UI sprite with the same key.
    for (size_t i = 0; i < sprites_.size(); ++i) byName_.emplace(sprites_[i].name, i);
    return !sprites_.empty();
}

// The pointer leads into sprites_, so it must not be kept across another load.
const EmojiSprite* EmojiAtlas::ByValue(int value) const {
    if (value < 0 || value >= static_cast<int>(byValue_.size())) return nullptr;
    return &sprites_[byValue_[static_cast<size_t>(value)]];
}

const EmojiSprite* EmojiAtlas::ByName(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : &sprites_[it->second];
}

bool EmojiAtlas::LoadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    if (!rawPath_.empty()) {
        // Used only when it holds exactly the atlas' pixels; otherwise the PNG decides.
        const size_t size = size_t(width_) * size_t(height_) * 4;
        if (std::FILE* f = std::fopen(rawPath_.c_str(), "rb")) {
            rgba.resize(size);
            // Reading one byte past the expected size catches files that are too long as well as
            // too short: a 2 x 2 atlas needs exactly 16 bytes.
            const bool whole = std::fread(rgba.data(), 1, size, f) == size && std::fgetc(f) == EOF;
            std::fclose(f);
            if (whole) {
                width = width_;
                height = height_;
                return true;
            }
        }
        log::Warning("[Emoji]", "emoji atlas pixels " + rawPath_ + " are missing or of the wrong size; decoding the image");
    }
    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever the file holds; n only receives the file's own channel count.
    stbi_uc* data = imagePath_.empty() ? nullptr : stbi_load(imagePath_.c_str(), &w, &h, &n, 4);
    if (!data) {
        log::Warning("[Emoji]", "cannot decode emoji atlas image " + imagePath_);
        return false;
    }
    rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    width = w;
    height = h;
    return true;
}

}  // namespace engine
