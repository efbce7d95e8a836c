#include "engine/core/Component.h"

#include "engine/core/Node.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (destroyed_ || !node_ || !node_->ActiveInHierarchy()) return;
    if (enabled)
        world_->Activate(this);
    else
        world_->Deactivate(this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && node_ && node_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) { return world_->StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(const RoutineHandle& handle) { world_->StopRoutine(handle); }
void Component::StopAllRoutines() { world_->StopRoutines(this); }

}  // namespace engine
