// Named groups whose decibel levels multiply into every source routed to them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioMixer {
public:
    using Group = int;
    static constexpr Group kMaster = 0;
    static constexpr Group kNoGroup = -1;
    // At or below this a level is silence, not a tiny gain.
    static constexpr float kMinDecibels = -80.0f;
    // Voices cannot be driven above full scale, so levels above 0 dB only offset lower ones in the chain.
    static constexpr float kMaxDecibels = 20.0f;

    // Master alone, exposed as "MasterVolume".
    AudioMixer();
    // Master with Music, SFX and Ambience under it: "MusicVolume", "SFXVolume", "AmbienceVolume".
    static AudioMixer Standard();

    // Copies carry the groups and levels, never the change hook: assigning a new layout into a device's
    // mixer keeps the device informed.
    AudioMixer(const AudioMixer& other);
    AudioMixer& operator=(const AudioMixer& other);

    // A new group under parent; its level is the parameter, starting at 0 dB. kNoGroup when the name or
    // the parameter is taken or the parent does not exist.
    Group AddGroup(std::string name, std::string parameter, Group parent = kMaster);
    Group FindGroup(std::string_view name) const;
    int GroupCount() const { return int(groups_.size()); }

    // Levels in decibels by parameter name, clamped to [kMinDecibels, kMaxDecibels].
    // False (and nothing changes) for an unknown name.
    bool SetFloat(std::string_view parameter, float decibels);
    bool GetFloat(std::string_view parameter, float& decibels) const;

    // Linear gain of a group with all its ancestors multiplied in; 0 for an unknown group.
    float Gain(Group group) const;

    // Bumped on every level change, so a holder of cached gains knows to refresh them.
    unsigned Version() const { return version_; }

    // 10^(dB/20); kMinDecibels and below give exactly 0.
    static float DecibelsToGain(float decibels);
    // 20·log10(gain); 0 and below give kMinDecibels.
    static float GainToDecibels(float gain);

    // Called after every level change (the device uses it to refresh voice volumes).
    using ChangeHook = void (*)(void* user);
    void SetChangeHook(ChangeHook hook, void* user) {
        hook_ = hook;
        hookUser_ = user;
    }

private:
    struct GroupInfo {
        std::string name;
        std::string parameter;
        Group parent;
        float decibels;
        float gain;  // effective, ancestors included
    };
    void Recompute();
    int FindParameter(std::string_view parameter) const;

    std::vector<GroupInfo> groups_;
    unsigned version_ = 0;
    ChangeHook hook_ = nullptr;
    void* hookUser_ = nullptr;
};

}  // namespace engine
