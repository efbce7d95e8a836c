#include "audio/SoundTrigger.h"

#include "audio/SoundSystem.h"

void SoundTrigger::TriggerSFX() {
    if (ID == -1) return;
    // Bound to events that may fire while no sound system exists (a view shown during boot).
    if (SoundSystem* s = SoundSystem::Instance()) s->Play(SoundType::SFX, ID, false);
}

void SoundTrigger::OnAnimationEvent(std::string_view event) {
    if (event == "TriggerSFX") TriggerSFX();
}
