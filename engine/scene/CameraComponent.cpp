/*
 * Turns a node's pose and the designer's fields into the Camera used for drawing and aiming.
 * Enabled cameras sit in one static roster shared by all worlds, so Main filters it by the current
 * one. The pixel and world conversions build a new Camera on each call and so follow the node and
 * the last viewport set.
 */
#include "engine/scene/CameraComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"

namespace engine {

Roster<CameraComponent> CameraComponent::roster_;

CameraComponent::~CameraComponent() { roster_.Remove(this); }

void CameraComponent::Fields(FieldVisitor& v) {
    v.Field("fov", fov);
    v.Field("minAspect", minAspect);
    v.Field("near", nearPlane);
    v.Field("far", farPlane);
    v.Field("skyMaterial", skyMaterial);
    v.Field("clearColor", clearColor);
    // Loaded fields may name another sky, so the private copy is dropped; writing them out keeps
    // it.
    if (v.Reading()) own_.reset();
}

void CameraComponent::OnEnable() { roster_.Add(this); }
void CameraComponent::OnDisable() { roster_.Remove(this); }
void CameraComponent::OnDestroy() { roster_.Remove(this); }

CameraComponent* CameraComponent::Main() {
    World* world = World::Current();
    for (CameraComponent* c : roster_.Items())
        if (&c->GetWorld() == world && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

Camera CameraComponent::ToCamera() const {
    Camera cam;
    cam.position = GetNode()->Position();
    cam.rotation = GetNode()->Rotation();
    cam.fovY = fov;
    const float aspect = viewport_.y > 0 ? viewport_.x / viewport_.y : 0.0f;
    if (minAspect > 0 && aspect > 0 && aspect < minAspect) {
        // Widens the half-angle's tangent by the missing width. With fov 60, minAspect 0.5625 and
        // aspect 0.45, 0.577 x 1.25 = 0.722, about 71.6 degrees. The cap stays clear of 180, where
        // a perspective view breaks down.
        const float halfTan = std::tan(fov * kDeg2Rad * 0.5f) * minAspect / aspect;
        cam.fovY = std::min(2.0f * std::atan(halfTan) / kDeg2Rad, 170.0f);
    }
    cam.nearPlane = nearPlane;
    cam.farPlane = farPlane;
    return cam;
}

Ray CameraComponent::ScreenToRay(Vec2 pixel) const { return ToCamera().ScreenToRay(pixel, viewport_); }

bool CameraComponent::ScreenToPlaneY(Vec2 pixel, float height, Vec3& hit) const {
    return ScreenToRay(pixel).HitPlaneY(height, hit);
}

Vec3 CameraComponent::WorldToViewport(Vec3 world) const { return ToCamera().WorldToViewport(world, viewport_); }
Vec3 CameraComponent::WorldToScreen(Vec3 world) const { return ToCamera().WorldToScreen(world, viewport_); }

Material& CameraComponent::SkyMaterial() {
    // Copies the shared asset's material, so changes to this sky don't reach its other users.
    if (!own_) own_ = MaterialLibrary::Shared().Get(skyMaterial)->material;
    return *own_;
}

void CameraComponent::SetSkyMaterial(std::string_view name) {
    skyMaterial = std::string(name);
    own_.reset();
}

}  // namespace engine
