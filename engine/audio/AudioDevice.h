// The audio output, its clip cache, its voices (SDL_mixer channels) and its mixer. Main thread only.
// If no device can be opened the object stays silent: every call still works and plays nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class AudioSource;

struct AudioDeviceOptions {
    int frequency = 44100;  // 48000 also fine; clips are converted on load
    int chunkSamples = 1024;
    // SDL driver to use ("dummy", "disk", "alsa", ...); empty lets SDL choose (and honour SDL_AUDIODRIVER).
    // PLUMDROP_AUDIO_DRIVER in the environment overrides this, so a headless run can force "dummy".
    std::string driver;
    int initialVoices = 16;
};

class AudioDevice {
public:
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the output; on failure falls back to SDL's dummy driver, and failing that stays silent.
    // True when some device (the dummy one included) is open. Only one device can be open per process.
    bool Open(const AudioDeviceOptions& options = {});
    // Stops every voice and frees the cache; sources stay usable and silent until the next Open.
    void Close();

    bool IsOpen() const { return open_; }
    // The SDL driver in use ("pulseaudio", "dummy", ...); empty when silent.
    const std::string& DriverName() const { return driver_; }
    int Frequency() const { return frequency_; }
    int OutputChannels() const { return outputChannels_; }

    // Decoded once per path and cached (WAV or OGG, looked up through the asset roots). A file that
    // cannot be loaded logs one line and gives an empty clip, and is not tried again.
    AudioClip LoadClip(std::string_view assetPath);
    // Same, for a file outside the asset roots.
    AudioClip LoadClipFile(const std::string& filePath);
    size_t CachedClipCount() const { return clips_.size(); }

    // Levels that scale every source by its group. Assigning a new layout keeps sources in step.
    AudioMixer& Mixer() { return mixer_; }
    const AudioMixer& Mixer() const { return mixer_; }

    // Pauses or resumes every voice (application going to the background).
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_; }

    // A run whose frames do not follow the wall clock (headless) gives its own clock, in seconds: a
    // sound then counts as playing until its length has passed on it, as a player would hear it,
    // rather than until the output, running at wall speed, gets to its end. Empty: the output says.
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
    bool HasClock() const { return static_cast<bool>(clock_); }
    double ClockNow() const { return clock_ ? clock_() : 0.0; }

    // Mixer voices allocated so far; grows with the sources that exist and never shrinks.
    int VoiceCount() const { return int(voices_.size()); }
    unsigned Generation() const { return generation_; }

private:
    friend class AudioSource;
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    // A free voice (growing the mixer's channels when none is left), or -1 when silent.
    int TakeVoice(AudioSource* source);
    void ReleaseVoice(int voice);
    void ApplyVolume(const AudioSource& source) const;
    static void OnMixerChanged(void* self);
    bool InitDriver(const char* name);
    bool TryOpen(const AudioDeviceOptions& options);
    void ReleaseDriver();
    AudioClip LoadResolved(const std::string& key, const std::string& filePath);

    bool open_ = false;
    bool paused_ = false;
    bool ownsAudioInit_ = false;
    bool mixInit_ = false;
    std::string driver_;
    int frequency_ = 0;
    int outputChannels_ = 0;
    unsigned generation_ = 0;
    AudioMixer mixer_ = AudioMixer::Standard();
    std::function<double()> clock_;
    // Every live source; each holds one voice while the device is open.
    std::vector<AudioSource*> sources_;
    // Voice index -> owning source, nullptr when free.
    std::vector<AudioSource*> voices_;
    std::vector<int> freeVoices_;
    // A null entry remembers a clip that failed, so it is reported once.
    std::unordered_map<std::string, std::shared_ptr<const AudioClip::Data>> clips_;
};

}  // namespace engine
