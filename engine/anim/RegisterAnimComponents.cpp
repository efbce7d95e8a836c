/*
 * Adds the Animator type to the shared component registry as "Animator".
 */
#include "engine/anim/RegisterAnimComponents.h"

#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"

namespace engine {
void RegisterAnimComponents() { ComponentRegistry::Instance().Add<Animator>("Animator"); }
}  // namespace engine
