/*
 * Hands a node's light settings to the renderer as a plain DirectionalLight value. Enabled lights
 * register in one static roster shared by all worlds; Main takes the first active one belonging to
 * the current world, and ToLight builds a new value from the fields and the node's rotation.
 */
#include "engine/scene/DirectionalLightComponent.h"

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"

namespace engine {

Roster<DirectionalLightComponent> DirectionalLightComponent::roster_;

// Covers a light deleted without a disable or destroy call, so the roster keeps no dangling
// pointer.
DirectionalLightComponent::~DirectionalLightComponent() { roster_.Remove(this); }

void DirectionalLightComponent::Fields(FieldVisitor& v) {
    v.Field("direction", direction);
    v.Field("color", color);
    v.Field("intensity", intensity);
    v.Field("ambientSky", ambientSky);
    v.Field("ambientGround", ambientGround);
    v.Field("shadows", shadows);
    v.Field("shadowCenter", shadowCenter);
    v.Field("shadowRadius", shadowRadius);
    v.Field("shadowStrength", shadowStrength);
    v.Field("shadowSoftness", shadowSoftness);
}

void DirectionalLightComponent::OnEnable() { roster_.Add(this); }
void DirectionalLightComponent::OnDisable() { roster_.Remove(this); }
void DirectionalLightComponent::OnDestroy() { roster_.Remove(this); }

DirectionalLightComponent* DirectionalLightComponent::Main() {
    World* world = World::Current();
    for (DirectionalLightComponent* c : roster_.Items())
        if (&c->GetWorld() == world && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

DirectionalLight DirectionalLightComponent::ToLight() const {
    DirectionalLight l;
    Vec3 d = GetNode()->Rotation() * direction;
    // A zero vector has no direction to normalise, so lengths up to 0.0001 (1e-8 squared) fall
    // back to the default. [0, -2, 0] on an unrotated node gives [0, -1, 0].
    l.direction = d.SqrLength() > 1e-8f ? d.Normalized() : DirectionalLight{}.direction;
    l.color = color;
    l.intensity = intensity;
    l.ambientSky = ambientSky;
    l.ambientGround = ambientGround;
    l.shadows = shadows;
    l.shadowCenter = shadowCenter;
    l.shadowRadius = shadowRadius;
    l.shadowStrength = shadowStrength;
    l.shadowSoftness = shadowSoftness;
    return l;
}

}  // namespace engine
