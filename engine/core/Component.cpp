/*
 * Switches a component on and off, supplies the base hooks and hands routines to the world. The
 * enabled flag is stored here, but the world does the activating and deactivating.
 */
#include "engine/core/Component.h"

#include "engine/core/Node.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive node just the flag changes.
    if (destroyed_ || !node_ || !node_->ActiveInHierarchy()) return;
    if (enabled)
        world_->Activate(this);
    else
        world_->Deactivate(this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && node_ && node_->ActiveInHierarchy();
}

void Component::DropHook(uint8_t bit) {
    hooks_ = uint8_t(hooks_ & ~bit);
    if (world_) world_->componentsDirty_ = true;  // the next compaction drops it from the hook lists
}

// An override that calls its base version also clears its own bit, and nothing here sets it again.
void Component::Update() { DropHook(kHookUpdate); }
void Component::FixedUpdate() { DropHook(kHookFixedUpdate); }
void Component::LateUpdate() { DropHook(kHookLateUpdate); }
void Component::OnContact(const Contact&) { DropHook(kHookContact); }
void Component::OnTriggerContact(const Contact&) { DropHook(kHookTriggerContact); }

// Needs a component already attached to a world, since world_ is used unchecked.
RoutineHandle Component::StartRoutine(Routine routine) { return world_->StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(const RoutineHandle& handle) { world_->StopRoutine(handle); }
void Component::StopAllRoutines() { world_->StopRoutines(this); }

}  // namespace engine
