/*
 * Keeps volume groups as a tree in one flat vector, each group caching its own level multiplied by
 * its parent's effective gain. AddGroup and SetFloat finish with Recompute, which refreshes those
 * caches and raises the version, so Gain is a plain lookup. SetFloat and assignment then call the
 * hook so its owner can reapply volumes.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioMixer::AudioMixer() { groups_.push_back({"Master", "MasterVolume", kNoGroup, 0.0f, 1.0f}); }

AudioMixer::AudioMixer(const AudioMixer& other) : groups_(other.groups_), version_(other.version_) {}

// The target keeps its own hook and counts its own version onward; taking over the other's number
// could repeat one a holder has already seen.
AudioMixer& AudioMixer::operator=(const AudioMixer& other) {
    if (this != &other) {
        groups_ = other.groups_;
        ++version_;
        if (hook_) hook_(hookUser_);
    }
    return *this;
}

AudioMixer AudioMixer::Standard() {
    AudioMixer m;
    m.AddGroup("Music", "MusicVolume");
    m.AddGroup("SFX", "SFXVolume");
    m.AddGroup("Ambience", "AmbienceVolume");
    return m;
}

AudioMixer::Group AudioMixer::AddGroup(std::string name, std::string parameter, Group parent) {
    // The parent must already exist, so its index is lower than the new group's, which Recompute
    // depends on.
    if (parent < 0 || parent >= GroupCount()) return kNoGroup;
    if (name.empty() || parameter.empty() || FindGroup(name) != kNoGroup || FindParameter(parameter) >= 0)
        return kNoGroup;
    groups_.push_back({std::move(name), std::move(parameter), parent, 0.0f, 1.0f});
    Recompute();
    return Group(groups_.size() - 1);
}

AudioMixer::Group AudioMixer::FindGroup(std::string_view name) const {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == name) return Group(i);
    return kNoGroup;
}

int AudioMixer::FindParameter(std::string_view parameter) const {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].parameter == parameter) return int(i);
    return -1;
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    int i = FindParameter(parameter);
    if (i < 0) return false;
    // NaN would poison every gain below this group; treat it as silence.
    if (std::isnan(decibels)) decibels = kMinDecibels;
    groups_[size_t(i)].decibels = std::clamp(decibels, kMinDecibels, kMaxDecibels);
    Recompute();
    if (hook_) hook_(hookUser_);
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    int i = FindParameter(parameter);
    if (i < 0) return false;
    decibels = groups_[size_t(i)].decibels;
    return true;
}

float AudioMixer::Gain(Group group) const {
    if (group < 0 || group >= GroupCount()) return 0.0f;
    return groups_[size_t(group)].gain;
}

float AudioMixer::DecibelsToGain(float decibels) {
    // Written as a negated test so that NaN also gives 0.
    if (!(decibels > kMinDecibels)) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

float AudioMixer::GainToDecibels(float gain) {
    if (!(gain > 0.0f)) return kMinDecibels;
    return std::max(kMinDecibels, 20.0f * std::log10(gain));
}

void AudioMixer::Recompute() {
    // Parents always precede their children, so one forward pass settles every chain.
    for (auto& g : groups_) {
        float own = DecibelsToGain(g.decibels);
        // With Master at -20 dB (0.1) and a child at -6 dB (about 0.5), the child's gain is about
        // 0.05.
        g.gain = g.parent == kNoGroup ? own : own * groups_[size_t(g.parent)].gain;
    }
    ++version_;
}

}  // namespace engine
