// The sun. Its direction is the `direction` field turned by the node's rotation, so either sets it.
//   { "type": "DirectionalLightComponent", "direction": [0.45, -1, 0.35], "intensity": 0.66,
//     "shadowCenter": [0, 0, 3], "shadowRadius": 9 }
#pragma once

#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/scene/Roster.h"

namespace engine {

class DirectionalLightComponent : public Component {
public:
    ~DirectionalLightComponent() override;

    // Designer fields (defaults are the renderer's).
    Vec3 direction = DirectionalLight{}.direction;
    Color color = DirectionalLight{}.color;
    float intensity = DirectionalLight{}.intensity;
    Color ambientSky = DirectionalLight{}.ambientSky;
    Color ambientGround = DirectionalLight{}.ambientGround;
    bool shadows = true;
    Vec3 shadowCenter = DirectionalLight{}.shadowCenter;
    float shadowRadius = DirectionalLight{}.shadowRadius;
    float shadowStrength = DirectionalLight{}.shadowStrength;
    float shadowSoftness = DirectionalLight{}.shadowSoftness;

    void Fields(FieldVisitor& v) override;

    DirectionalLight ToLight() const;
    // The first enabled light of the current world, or nullptr.
    static DirectionalLightComponent* Main();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static Roster<DirectionalLightComponent> roster_;
};

}  // namespace engine
