/*
 * Ties the audio component classes to their registered names, which need not match the class
 * names, as AudioPlayer shows.
 */
#include "audio/RegisterAudioComponents.h"

#include "audio/AudioPlayer.h"
#include "audio/SoundSystem.h"
#include "audio/SoundTrigger.h"
#include "engine/core/Registry.h"

void RegisterAudioComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Add<SoundSystem>("SoundSystem");
    r.Add<SoundTrigger>("SoundTrigger");
    r.Add<AudioPlayer>("AudioSource");
}
