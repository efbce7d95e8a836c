// The player's audio settings, kept in the key-value store as one JSON object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Fields.h"

struct AudioSetting {
    float sfxVolume = 1.0f;    // 0..1
    float musicVolume = 1.0f;  // 0..1
    float ambVolume = 1.0f;    // 0..1
    bool musicEnabled = true;
    bool sfxEnabled = true;
    bool ambEnabled = true;

    void Fields(engine::FieldVisitor& v) {
        v.Field("sfxVolume", sfxVolume);
        v.Field("musicVolume", musicVolume);
        v.Field("ambVolume", ambVolume);
        v.Field("musicEnabled", musicEnabled);
        v.Field("sfxEnabled", sfxEnabled);
        v.Field("ambEnabled", ambEnabled);
    }

    // Keys in declaration order.
    std::string ToJson() const;
    // Nothing when the text is not a JSON object; absent or mistyped keys keep their defaults; levels
    // outside 0..1 are clamped, with a log line.
    static std::optional<AudioSetting> FromJson(std::string_view text);

    friend bool operator==(const AudioSetting&, const AudioSetting&) = default;
};
