/*
 * Ties each scene component type to the name that data uses to create it.
 */
#include "engine/scene/RegisterSceneComponents.h"

#include "engine/core/Registry.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/DirectionalLightComponent.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/ParticleEffect.h"
#include "engine/scene/WorldLabel.h"

namespace engine {

void RegisterSceneComponents() {
    ComponentRegistry& r = ComponentRegistry::Instance();
    // The string has to equal the "type" value in the data, so renaming one means changing the
    // data too.
    r.Add<MeshRenderer>("MeshRenderer");
    r.Add<CameraComponent>("CameraComponent");
    r.Add<DirectionalLightComponent>("DirectionalLightComponent");
    r.Add<ParticleEffect>("ParticleEffect");
    r.Add<WorldLabel>("WorldLabel");
}

}  // namespace engine
