/*
 * Converts the audio settings to and from JSON text. Reading starts from the defaults, and each
 * helper overwrites its field only when the key holds a usable value, so one bad entry does not
 * spoil the others.
 */
#include "audio/AudioSetting.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "services/Logger.h"

namespace {

void TakeBool(const nlohmann::json& j, const char* key, bool& out) {
    auto it = j.find(key);
    // Only true and false count: 1 or "true" leaves out as it was.
    if (it != j.end() && it->is_boolean()) out = it->get<bool>();
}

// A level outside 0..1 (hand-edited, or an older build's) is clamped here, where it is read, and said.
void TakeVolume(const nlohmann::json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return;
    const double v = it->get<double>();
    if (v >= 0.0 && v <= 1.0) {
        out = float(v);
        return;
    }
    // 1.5 becomes 1 and -0.2 becomes 0.
    out = v > 1.0 ? 1.0f : 0.0f;
    char text[128];
    std::snprintf(text, sizeof text, "stored AUDIO_SETTING %s is %g, outside 0..1; clamped to %g", key, v,
                  double(out));
    Orvex::Logger::Warning(text, "[SoundSystem]");
}

}  // namespace

std::string AudioSetting::ToJson() const {
    // ordered_json keeps the declaration order that the stored form promises.
    nlohmann::ordered_json j;
    j["sfxVolume"] = sfxVolume;
    j["musicVolume"] = musicVolume;
    j["ambVolume"] = ambVolume;
    j["musicEnabled"] = musicEnabled;
    j["sfxEnabled"] = sfxEnabled;
    j["ambEnabled"] = ambEnabled;
    return j.dump();
}

std::optional<AudioSetting> AudioSetting::FromJson(std::string_view text) {
    // Without exceptions, malformed text yields a discarded value. Text such as "[]" parses well
    // and is refused by the object test instead.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    AudioSetting s;
    TakeVolume(j, "sfxVolume", s.sfxVolume);
    TakeVolume(j, "musicVolume", s.musicVolume);
    TakeVolume(j, "ambVolume", s.ambVolume);
    TakeBool(j, "musicEnabled", s.musicEnabled);
    TakeBool(j, "sfxEnabled", s.sfxEnabled);
    TakeBool(j, "ambEnabled", s.ambEnabled);
    return s;
}
