// One voice: plays a clip once or looped at a volume, routed through a mixer group.
// Holds one SDL_mixer channel for its whole life, so starting a sound never allocates.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class AudioDevice;

class AudioSource {
public:
    explicit AudioSource(AudioDevice& device, AudioMixer::Group group = AudioMixer::kMaster);
    ~AudioSource();
    // Registered with the device by address.
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    void SetClip(AudioClip clip) { clip_ = std::move(clip); }
    const AudioClip& Clip() const { return clip_; }
    // Takes effect at the next Play.
    void SetLoop(bool loop) { loop_ = loop; }
    bool Loop() const { return loop_; }
    // 0..1, multiplied by the group's gain.
    void SetVolume(float volume);
    float Volume() const { return volume_; }
    void SetGroup(AudioMixer::Group group);
    AudioMixer::Group Group() const { return group_; }

    // Starts the clip from its beginning, replacing whatever this source was playing.
    // False when nothing can play (empty clip, silent device).
    bool Play();
    bool Play(AudioClip clip, bool loop) {
        SetClip(std::move(clip));
        SetLoop(loop);
        return Play();
    }
    void Stop();
    // True from Play until the clip ends or Stop; a looped clip plays until stopped. Paused counts as playing.
    bool IsPlaying() const;

    // The mixer channel, -1 while the device is closed or silent.
    int Voice() const { return voice_; }

private:
    friend class AudioDevice;
    AudioDevice* device_;
    int voice_ = -1;
    AudioClip clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    AudioMixer::Group group_;
    // On the device's own clock, when it has one: since when, and whether it plays on.
    double startedAt_ = 0;
    double playingSeconds_ = 0;
    bool playing_ = false;
    bool playingLoop_ = false;
};

}  // namespace engine
