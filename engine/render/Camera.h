// A perspective camera and a directional light: plain values, no GL. Screen pixels have their origin
// at the top-left; viewport coordinates run 0..1 from the bottom-left.
#pragma once

#include "engine/math/Math.h"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 At(float t) const { return origin + direction * t; }
    // Where the ray meets the horizontal plane at height y; false when parallel or behind.
    bool HitPlaneY(float y, Vec3& hit) const;
};

struct Camera {
    Vec3 position{0, 0, -10};
    Quat rotation = Quat::Identity();  // identity looks along +z with +y up
    float fovY = 60.0f;                // degrees
    float nearPlane = 0.1f;
    float farPlane = 200.0f;

    static Camera LookingAt(Vec3 eye, Vec3 target, float fovYDeg = 60.0f, Vec3 up = Vec3::Up());

    Vec3 Forward() const { return rotation * Vec3::Forward(); }
    Vec3 Right() const { return rotation * Vec3::Right(); }
    Vec3 Up() const { return rotation * Vec3::Up(); }

    Mat4 View() const;
    Mat4 Projection(float aspect) const;
    Mat4 ViewProjection(Vec2 viewport) const;

    // x, y in pixels (top-left origin), z the distance in front of the camera (negative behind it).
    Vec3 WorldToScreen(Vec3 world, Vec2 viewport) const;
    // x, y in 0..1 from the bottom-left, z the distance in front of the camera.
    Vec3 WorldToViewport(Vec3 world, Vec2 viewport) const;
    // The ray from the eye through a pixel (top-left origin).
    Ray ScreenToRay(Vec2 pixel, Vec2 viewport) const;
};

// Rotation whose +z is `forward` and whose +y leans toward `up`.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

struct DirectionalLight {
    Vec3 direction{0.35f, -1.0f, 0.55f};  // the way the light travels
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 0.66f;
    // Hemisphere ambient: what faces pointing up and down receive.
    Color ambientSky{0.40f, 0.43f, 0.52f, 1.0f};
    Color ambientGround{0.30f, 0.27f, 0.30f, 1.0f};
    bool shadows = true;
    Vec3 shadowCenter{0, 0, 0};  // the shadow map covers a sphere around here
    float shadowRadius = 10.0f;
    float shadowStrength = 0.65f;  // 1 is black shadow, 0 none
    float shadowSoftness = 1.5f;   // filter radius in shadow-map texels
};

}  // namespace engine
