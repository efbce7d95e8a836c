/*
 * Builds camera rotations and matrices, and maps points between world space and the screen.
 * LookingAt gets its rotation from LookRotation; ViewProjection multiplies Projection by View.
 * WorldToScreen refines WorldToViewport, while ScreenToRay goes the opposite way and yields a ray
 * that HitPlaneY can intersect. Nothing is cached, so results follow the camera's current fields.
 */
#include "engine/render/Camera.h"

#include <cmath>

namespace engine {

bool Ray::HitPlaneY(float y, Vec3& hit) const {
    // Rejects near-parallel rays before the division, even when the origin lies in the plane. On
    // false, `hit` is left untouched.
    if (std::fabs(direction.y) < 1e-6f) return false;
    float t = (y - origin.y) / direction.y;
    if (t < 0) return false;
    hit = At(t);
    return true;
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.SqrLength() < 0.5f) return Quat::Identity();
    Vec3 r = Cross(up, f).Normalized();
    // Looking straight along `up` makes the first cross product vanish. For f = (0,-1,0), the z
    // axis gives r = (1,0,0).
    if (r.SqrLength() < 0.5f) r = Cross(Vec3{0, 0, 1}, f).Normalized();
    if (r.SqrLength() < 0.5f) r = Vec3::Right();
    Vec3 u = Cross(f, r);
    // Columns r, u, f of the rotation matrix to a quaternion.
    float m00 = r.x, m11 = u.y, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch takes its root from the largest available component, so the divisor s stays well
    // away from zero. Identity has trace 3, giving s = 4 and w = 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    return q.Normalized();
}

Camera Camera::LookingAt(Vec3 eye, Vec3 target, float fovYDeg, Vec3 up) {
    Camera c;
    c.position = eye;
    c.rotation = LookRotation(target - eye, up);
    c.fovY = fovYDeg;
    return c;
}

Mat4 Camera::View() const {
    Vec3 f = Forward(), u = Up(), r = Right();
    Mat4 m;
    // Rows are the camera axes; the last column moves the eye to the origin, so view z is the
    // distance ahead.
    m.At(0, 0) = r.x; m.At(0, 1) = r.y; m.At(0, 2) = r.z; m.At(0, 3) = -Dot(r, position);
    m.At(1, 0) = u.x; m.At(1, 1) = u.y; m.At(1, 2) = u.z; m.At(1, 3) = -Dot(u, position);
    m.At(2, 0) = f.x; m.At(2, 1) = f.y; m.At(2, 2) = f.z; m.At(2, 3) = -Dot(f, position);
    return m;
}

Mat4 Camera::Projection(float aspect) const {
    return Mat4::Perspective(fovY, aspect > 0 ? aspect : 1.0f, nearPlane, farPlane);
}

Mat4 Camera::ViewProjection(Vec2 viewport) const {
    float aspect = viewport.y > 0 ? viewport.x / viewport.y : 1.0f;
    return Projection(aspect) * View();
}

Vec3 Camera::WorldToViewport(Vec3 world, Vec2 viewport) const {
    Vec3 v = View().TransformPoint(world);
    float aspect = viewport.y > 0 ? viewport.x / viewport.y : 1.0f;
    float f = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
    // Only the divisor is kept off zero. Points behind the camera come out mirrored, so callers
    // must check the returned z, which is the unmodified distance.
    float z = std::fabs(v.z) > 1e-6f ? v.z : 1e-6f;
    float ndcX = (f / aspect) * v.x / z, ndcY = f * v.y / z;
    return {ndcX * 0.5f + 0.5f, ndcY * 0.5f + 0.5f, v.z};
}

Vec3 Camera::WorldToScreen(Vec3 world, Vec2 viewport) const {
    Vec3 p = WorldToViewport(world, viewport);
    return {p.x * viewport.x, (1.0f - p.y) * viewport.y, p.z};
}

Ray Camera::ScreenToRay(Vec2 pixel, Vec2 viewport) const {
    float aspect = viewport.y > 0 ? viewport.x / viewport.y : 1.0f;
    float ndcX = viewport.x > 0 ? pixel.x / viewport.x * 2 - 1 : 0;
    // Pixel rows grow downward, so row 0 maps to +1 and the bottom edge to -1. An empty viewport
    // uses the centre.
    float ndcY = viewport.y > 0 ? 1 - pixel.y / viewport.y * 2 : 0;
    float t = std::tan(fovY * kDeg2Rad * 0.5f);
    Vec3 dirView{ndcX * t * aspect, ndcY * t, 1.0f};
    Vec3 dir = (Right() * dirView.x + Up() * dirView.y + Forward() * dirView.z).Normalized();
    return {position, dir};
}

}  // namespace engine
