// Sources handed out for fire-and-forget sounds: the first one that has finished is reused, and a new one
// is added only when all are busy. The pool never shrinks.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"

namespace engine {

class AudioDevice;

class AudioSourcePool {
public:
    AudioSourcePool(AudioDevice& device, AudioMixer::Group group) : device_(&device), group_(group) {}

    // The first source that is not playing, scanning from the oldest; a new one when every source is busy.
    AudioSource& Acquire();
    // Adds sources up front so the first sounds of a run do not allocate.
    void Reserve(int count);

    int Size() const { return int(sources_.size()); }
    AudioSource& At(int index) { return *sources_[size_t(index)]; }
    void StopAll();

private:
    AudioSource& Add();
    AudioDevice* device_;
    AudioMixer::Group group_;
    std::vector<std::unique_ptr<AudioSource>> sources_;
};

}  // namespace engine
