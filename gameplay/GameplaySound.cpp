/*
 * Passes each sound request to the listener first and then to the sound system, so the listener
 * hears of requests even in a scene without sound. There is one listener slot for the whole
 * program: setting another replaces it, and an empty function turns it off.
 */
#include "gameplay/GameplaySound.h"

#include <utility>

#include "audio/SoundSystem.h"

namespace Plumdrop::sound {

namespace {
Listener& TheListener() {
    static Listener listener;
    return listener;
}
void Notify(Call call, int id) {
    if (auto& l = TheListener()) l(call, id);
}
}  // namespace

void SetListener(Listener listener) { TheListener() = std::move(listener); }

// Each call is skipped when the scene has no sound system.
void PlaySFX(int id) {
    Notify(Call::PlaySFX, id);
    if (auto* s = SoundSystem::Instance()) s->PlaySFX(id);
}
void PlayRandomSFX(int first, int second) {
    Notify(Call::PlayRandomSFX, first);
    if (auto* s = SoundSystem::Instance()) s->PlayRandomSFX(first, second);
}
void PlayMergeBlock(int index) {
    Notify(Call::PlayMergeBlock, index);
    if (auto* s = SoundSystem::Instance()) s->PlayMergeBlock(index);
}

}  // namespace Plumdrop::sound
