/*
 * Wraps one engine voice, built from the fields the first time something needs it. The hooks and
 * the forwarding methods of the header all reach it through Source, so none of them depends on
 * another having run first.
 */
#include "audio/AudioPlayer.h"

#include "audio/AudioOutput.h"
#include "engine/core/Fields.h"
#include "services/Logger.h"

void AudioPlayer::Fields(engine::FieldVisitor& v) {
    v.Field("output", output);
    v.Field("clip", clip);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
    v.Field("volume", volume);
}

engine::AudioSource& AudioPlayer::Source() {
    // The fields are read once, here; changing output, loop or volume later does not reach an
    // existing voice.
    if (!source_) {
        engine::AudioDevice& device = audio::ProcessAudioDevice();
        engine::AudioMixer::Group group = device.Mixer().FindGroup(output);
        if (group == engine::AudioMixer::kNoGroup) {
            Orvex::Logger::Warning("unknown mixer group \"" + output + "\"; routed to Master", "[SoundSystem]", this);
            group = engine::AudioMixer::kMaster;
        }
        source_ = std::make_unique<engine::AudioSource>(device, group);
        source_->SetLoop(loop);
        source_->SetVolume(volume);
    }
    return *source_;
}

void AudioPlayer::Awake() {
    // Whichever of the sound system and its sources wakes first opens the shared device.
    audio::EnsureAudioDeviceOpen();
    engine::AudioSource& s = Source();
    // An empty path leaves alone a clip already given through SetClip.
    if (!clip.empty()) s.SetClip(audio::ProcessAudioDevice().LoadClip(clip));
}

void AudioPlayer::Start() {
    if (playOnAwake) Source().Play();
}

void AudioPlayer::OnDestroy() { source_.reset(); }
