// The process's one audio device. SDL_mixer allows a single open device per process, so the game and
// the app share this one: the app may open it first (with its own options), or hand in a device it
// owns; otherwise the sound system opens it with defaults. Main thread only.
#pragma once

#include "engine/audio/AudioDevice.h"

namespace audio {

// The device in use: the one handed to UseAudioDevice, else one owned by this module.
engine::AudioDevice& ProcessAudioDevice();
// Borrow a device the app owns (it must outlive every scene); nullptr returns to the module's own.
void UseAudioDevice(engine::AudioDevice* device);
// Opens the device if it is not open yet. A failure is logged once per process; sound then stays off.
bool EnsureAudioDeviceOpen(const engine::AudioDeviceOptions& options = {});

}  // namespace audio
