/*
 * Checks the camera's projection maths on plain values, with no window. LookRotation has to turn
 * the forward axis onto a direction, and WorldToScreen and ScreenToRay have to undo each other.
 * Vectors are compared per component with a tolerance, because the results carry float error.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"

namespace engine {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Camera, LookRotationTurnsForwardOntoTheTarget) {
    // {-0.3, 0.2, -0.9} is not unit length, hence the Normalized() below. {0, 0, -1} is exactly
    // opposite to forward, where the shortest turn has no unique axis.
    const Vec3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {0, -0.6f, 0.8f}, {-0.3f, 0.2f, -0.9f}, {0, 0, -1}};
    for (Vec3 d : dirs) {
        Quat q = LookRotation(d);
        ExpectNear(q * Vec3::Forward(), d.Normalized());
        EXPECT_GE((q * Vec3::Up()).y, -1e-5f) << "stays upright";
    }
}

TEST(Camera, WorldToScreenAndScreenToRayAreInverse) {
    Camera cam = Camera::LookingAt({0, 6, -8}, {0, 0, 3}, 52);
    const Vec2 vp{540, 960};
    const Vec3 points[] = {{0, 0, 3}, {2, 0.5f, 6}, {-2.5f, 0, 0}, {1, 1, 10}};
    for (Vec3 p : points) {
        Vec3 s = cam.WorldToScreen(p, vp);
        EXPECT_GT(s.z, 0);
        Ray r = cam.ScreenToRay({s.x, s.y}, vp);
        // Using the distance as the ray parameter lands on p only if the ray direction has unit
        // length, so this checks that too.
        ExpectNear(r.At(Distance(r.origin, p)), p, 1e-3f);
    }
    // The target sits at the screen centre; +y in the world is up the screen (smaller pixel y).
    Vec3 c = cam.WorldToScreen({0, 0, 3}, vp);
    EXPECT_NEAR(c.x, 270, 1e-2f);
    EXPECT_NEAR(c.y, 480, 1e-2f);
    EXPECT_LT(cam.WorldToScreen({0, 1, 3}, vp).y, c.y);
    EXPECT_GT(cam.WorldToScreen({1, 0, 3}, vp).x, c.x);
    Vec3 v = cam.WorldToViewport({0, 0, 3}, vp);
    EXPECT_NEAR(v.x, 0.5f, 1e-4f);
    EXPECT_NEAR(v.y, 0.5f, 1e-4f);
}

TEST(Camera, DragRayHitsTheBoardPlane) {
    Camera cam = Camera::LookingAt({0, 6, -8}, {0, 0, 3}, 52);
    Vec3 hit;
    ASSERT_TRUE(cam.ScreenToRay({270, 480}, {540, 960}).HitPlaneY(0, hit));
    ExpectNear(hit, {0, 0, 3}, 1e-3f);
    EXPECT_FALSE(cam.ScreenToRay({270, 0}, {540, 960}).HitPlaneY(100, hit) && hit.z < cam.position.z);
}

}  // namespace
}  // namespace engine
