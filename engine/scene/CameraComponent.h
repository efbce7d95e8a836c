// The scene's eye: a perspective camera at its node's world pose, with the sky drawn behind everything.
//   { "type": "CameraComponent", "fov": 52, "near": 0.1, "far": 200, "skyMaterial": "Sky" }
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/scene/MaterialLibrary.h"
#include "engine/scene/Roster.h"

namespace engine {

class CameraComponent : public Component {
public:
    ~CameraComponent() override;

    // Designer fields.
    float fov = 60.0f;  // vertical, degrees
    // On a screen narrower than this shape (width over height) the view widens to keep this shape's
    // width in sight; 0 keeps the vertical view on every screen.
    float minAspect = 0.0f;
    float nearPlane = 0.1f;
    float farPlane = 200.0f;
    std::string skyMaterial;                     // empty: clear to clearColor
    Color clearColor{0.55f, 0.65f, 0.85f, 1.0f};

    void Fields(FieldVisitor& v) override;

    // The first enabled camera of the current world, or nullptr.
    static CameraComponent* Main();

    Camera ToCamera() const;
    // The framebuffer size it last drew to (the scene renderer keeps it current; 540x960 before that).
    Vec2 Viewport() const { return viewport_; }
    void SetViewport(Vec2 pixels) { viewport_ = pixels; }

    // Aiming: the ray through a screen pixel (top-left origin), and where it meets the plane y = height.
    Ray ScreenToRay(Vec2 pixel) const;
    bool ScreenToPlaneY(Vec2 pixel, float height, Vec3& hit) const;
    // The UI: x, y in 0..1 from the bottom-left (z the distance in front), or in pixels from the top-left.
    Vec3 WorldToViewport(Vec3 world) const;
    Vec3 WorldToScreen(Vec3 world) const;

    // The sky's own material instance (made on first access); colour changes go here.
    bool HasSky() const { return !skyMaterial.empty() || own_.has_value(); }
    Material& SkyMaterial();
    void SetSkyMaterial(std::string_view name);

    static const Roster<CameraComponent>& All() { return roster_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Vec2 viewport_{540, 960};
    std::optional<Material> own_;
    static Roster<CameraComponent> roster_;
};

}  // namespace engine
