/*
 * Plays one clip at a time on the voice its device assigned at registration. A null device or a
 * voice of -1 means silence, so the methods test for these before touching the mixer.
 */
#include "engine/audio/AudioSource.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioDevice.h"

namespace engine {

AudioSource::AudioSource(AudioDevice& device, AudioMixer::Group group) : device_(&device), group_(group) {
    device.Register(this);
}

AudioSource::~AudioSource() {
    if (device_) device_->Unregister(this);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (device_) device_->ApplyVolume(*this);
}

void AudioSource::SetGroup(AudioMixer::Group group) {
    group_ = group;
    if (device_) device_->ApplyVolume(*this);
}

bool AudioSource::Play() {
    if (!device_ || voice_ < 0 || clip_.IsEmpty()) return false;
    // A clip decoded for an earlier opening of the device may be in another sample format.
    if (clip_.DeviceGeneration() != device_->Generation()) return false;
    if (Mix_PlayChannel(voice_, clip_.Native(), loop_ ? -1 : 0) < 0) return false;
    // Pausing the device only reached voices active at that time, so a sound started since must be
    // paused here.
    if (device_->IsPaused()) Mix_Pause(voice_);
    startedAt_ = device_->ClockNow();
    playingSeconds_ = clip_.Seconds();
    playing_ = true;
    playingLoop_ = loop_;
    return true;
}

void AudioSource::Stop() {
    playing_ = false;
    if (voice_ >= 0) Mix_HaltChannel(voice_);
}

bool AudioSource::IsPlaying() const {
    if (voice_ < 0) return false;
    // On a supplied clock, a 2 s clip started at 10.0 counts as playing until 12.0; a loop counts
    // until stopped.
    if (device_ && device_->HasClock())
        return playing_ && (playingLoop_ || device_->ClockNow() - startedAt_ < playingSeconds_);
    return Mix_Playing(voice_) != 0;
}

}  // namespace engine
