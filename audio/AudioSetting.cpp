#include "audio/AudioSetting.h"

#include <nlohmann/json.hpp>

namespace {

template <class T>
void Take(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) out = it->get<bool>();
    } else {
        if (it->is_number()) out = it->get<T>();
    }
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
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    AudioSetting s;
    Take(j, "sfxVolume", s.sfxVolume);
    Take(j, "musicVolume", s.musicVolume);
    Take(j, "ambVolume", s.ambVolume);
    Take(j, "musicEnabled", s.musicEnabled);
    Take(j, "sfxEnabled", s.sfxEnabled);
    Take(j, "ambEnabled", s.ambEnabled);
    return s;
}
