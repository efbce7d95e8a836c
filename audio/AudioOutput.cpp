#include "audio/AudioOutput.h"

#include "services/Logger.h"

namespace audio {
namespace {

engine::AudioDevice* gBorrowed = nullptr;
bool gOpenFailed = false;

engine::AudioDevice& OwnDevice() {
    static engine::AudioDevice device;
    return device;
}

}  // namespace

engine::AudioDevice& ProcessAudioDevice() { return gBorrowed ? *gBorrowed : OwnDevice(); }

void UseAudioDevice(engine::AudioDevice* device) {
    gBorrowed = device;
    gOpenFailed = false;
}

bool EnsureAudioDeviceOpen(const engine::AudioDeviceOptions& options) {
    engine::AudioDevice& device = ProcessAudioDevice();
    if (device.IsOpen()) return true;
    // Retrying on every scene load would only repeat the same failure and log line.
    if (gOpenFailed) return false;
    if (device.Open(options)) return true;
    gOpenFailed = true;
    Orvex::Logger::Error("no audio device could be opened; the game runs silent", "[SoundSystem]");
    return false;
}

}  // namespace audio
