/*
 * Checks the camera and light components through nodes in a real World, without a renderer. The
 * fixture builds a scene with one camera that looks down at the point (0, 0, 3.2), and the tests
 * project points through it. Others check how Main picks a component, that sky colour changes stay
 * with one camera, and that a light's direction follows its node's rotation.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/DirectionalLightComponent.h"
#include "tests/engine/scene/SceneTestSupport.h"

using namespace engine;

namespace {

class CameraComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestAssets();
        world = std::make_unique<World>();
        world->CreateScene("Test");
        Node* n = world->CreateNode("Camera");
        Vec3 eye{0, 6.6f, -7.8f};
        n->SetPosition(eye);
        // The target minus the eye is the view direction, so (0, 0, 3.2) projects to the middle of
        // the screen, as a later check expects.
        n->SetRotation(LookRotation(Vec3{0, 0, 3.2f} - eye));
        cam = n->AddComponent<CameraComponent>();
        cam->fov = 52;
        cam->skyMaterial = "Sky";
        cam->SetViewport({540, 960});
    }
    std::unique_ptr<World> world;
    // Points into the world above and is valid only as long as that world lives. googletest makes
    // a new fixture for each test, so both are rebuilt every time.
    CameraComponent* cam = nullptr;
};

TEST_F(CameraComponentTest, ScreenRayAndProjectionAgree) {
    // Aiming: a pixel's ray lands on the board where that board point projects back to the pixel.
    for (Vec3 p : {Vec3{0, 0, 3.2f}, Vec3{-2.0f, 0, 1.0f}, Vec3{2.5f, 0, 9.0f}}) {
        Vec3 s = cam->WorldToScreen(p);
        Vec3 hit;
        ASSERT_TRUE(cam->ScreenToPlaneY({s.x, s.y}, 0, hit));
        EXPECT_NEAR(hit.x, p.x, 1e-3f);
        EXPECT_NEAR(hit.z, p.z, 1e-3f);
        Vec3 v = cam->WorldToViewport(p);
        EXPECT_NEAR(v.x * 540, s.x, 0.01f);
        // Viewport y runs up from the bottom while screen y runs down from the top, hence the
        // flip: 0.75 in the viewport is pixel row 240 of 960.
        EXPECT_NEAR((1 - v.y) * 960, s.y, 0.01f);
    }
    // The point looked at is the middle of the screen.
    Vec3 mid = cam->WorldToViewport({0, 0, 3.2f});
    EXPECT_NEAR(mid.x, 0.5f, 1e-4f);
    EXPECT_NEAR(mid.y, 0.5f, 1e-4f);
}

TEST_F(CameraComponentTest, MainIsTheFirstEnabledCamera) {
    EXPECT_EQ(CameraComponent::Main(), cam);
    auto* second = world->CreateNode("Second")->AddComponent<CameraComponent>();
    EXPECT_EQ(CameraComponent::Main(), cam);
    // Disabling the first camera is enough for Main to move on to the second; the node and its
    // component stay in place.
    cam->SetEnabled(false);
    EXPECT_EQ(CameraComponent::Main(), second);
}

TEST_F(CameraComponentTest, SkyColoursChangeOnTheCamerasOwnInstance) {
    Color red{1, 0, 0, 1};
    cam->SkyMaterial().SetColor("_Color2", red);
    EXPECT_EQ(cam->SkyMaterial().kind, ShaderKind::Sky);
    EXPECT_EQ(cam->SkyMaterial().GetColor("_Color2"), red);
    // The library's shared Sky must keep its own colour, or a change on one camera would reach
    // every other user of that material.
    EXPECT_NE(MaterialLibrary::Shared().Get("Sky")->material.GetColor("_Color2"), red);
}

TEST_F(CameraComponentTest, LightDirectionTurnsWithItsNode) {
    auto* light = world->CreateNode("Sun")->AddComponent<DirectionalLightComponent>();
    light->direction = {0, -1, 0};
    // The node has no rotation yet, so the light's own direction comes through unchanged.
    EXPECT_NEAR(light->ToLight().direction.y, -1.0f, 1e-5f);
    light->GetNode()->SetRotation(Quat::Euler(90, 0, 0));  // straight down turned to travel along +z
    Vec3 d = light->ToLight().direction;
    // A quarter turn about x carries the y axis onto the z axis, so the whole length of the
    // direction ends up in z.
    EXPECT_NEAR(std::abs(d.z), 1.0f, 1e-4f);
    EXPECT_EQ(DirectionalLightComponent::Main(), light);
}

}  // namespace
