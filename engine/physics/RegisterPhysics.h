// Registers the physics components by name, for templates and scenes. Call once at start-up.
#pragma once

namespace engine {

void RegisterPhysicsComponents();

}  // namespace engine
