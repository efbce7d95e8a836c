/*
 * Renders a small scene on an offscreen GL context, saves it as an image and judges the picture by
 * sampling pixels at points projected through the scene's camera. The fixture builds the window,
 * the world and then the renderer, and skips the test when the emoji atlas, the context or the
 * renderer is not available. The first frame loads what is drawn and the second is captured. Sky,
 * board, blocks and label are then tested with loose limits on colour and brightness, so small
 * differences between drivers do not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/render/Window.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/DirectionalLightComponent.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/ParticleEffect.h"
#include "engine/scene/SceneRenderer.h"
#include "engine/scene/WorldLabel.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/support/TempPath.h"

using namespace engine;

namespace {

struct Stats {
    float mean = 0, deviation = 0;
};

// BT.601 luma weights, with green counting most. They add up to 1, so white (255, 255, 255) gives
// 1.0. Expects at least three bytes in red, green, blue order.
float Luma(const uint8_t* p) { return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f; }

// Brightness spread over a square of pixels around a point.
Stats Patch(const Image& img, Vec2 centre, int half) {
    // The square has sides of 2 * half + 1, so half = 4 covers 81 pixels. It must lie inside the
    // image, because the coordinates are passed on unclamped.
    float sum = 0, sq = 0;
    int n = 0;
    for (int y = int(centre.y) - half; y <= int(centre.y) + half; ++y)
        for (int x = int(centre.x) - half; x <= int(centre.x) + half; ++x) {
            float l = Luma(img.Pixel(x, y));
            sum += l;
            sq += l * l;
            ++n;
        }
    Stats s;
    s.mean = sum / float(n);
    // The deviation is the root of the mean square less the squared mean. On a flat patch rounding
    // can take that difference just below zero, where the root would be NaN, hence the clamp.
    s.deviation = std::sqrt(std::max(0.0f, sq / float(n) - s.mean * s.mean));
    return s;
}

class SceneRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestAssets();
        if (!test::EmojiAtlasBuilt()) GTEST_SKIP() << "emoji atlas not built";
        // SDL reads this variable when its video part starts, so it has to be set before the
        // window is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions opt;
        opt.offscreen = true;
        opt.width = 360;
        opt.height = 640;
        opt.vsync = false;
        window = Window::Create(opt);
        if (!window) GTEST_SKIP() << "no GL context available (offscreen driver failed)";
        world = std::make_unique<World>();
        world->CreateScene("Test");
        scene = SceneRenderer::Create(*world, *window);
        if (!scene) GTEST_SKIP() << "no renderer on the offscreen context";
    }
    // Also runs after a skip in SetUp, when some of these pointers are still null; resetting a
    // null one does nothing.
    void TearDown() override {
        scene.reset();  // GL objects first, while the context lives
        world.reset();
        window.reset();
    }

    Node* Mesh(const char* name, const char* kind, const char* material, Vec3 pos, Quat rot = Quat::Identity(),
               Vec3 scale = Vec3::One()) {
        Node* n = world->CreateNode(name);
        n->SetPosition(pos);
        n->SetRotation(rot);
        n->SetLocalScale(scale);
        auto* r = n->AddComponent<MeshRenderer>();
        r->mesh = kind;
        r->material = material;
        return n;
    }

    // Members are destroyed in reverse order, so this order too would let the renderer go before
    // the window whose context it uses.
    std::unique_ptr<Window> window;
    std::unique_ptr<World> world;
    std::unique_ptr<SceneRenderer> scene;
};

TEST_F(SceneRendererTest, DrawsABoardWithEmojiBlocksAndAWorldLabel) {
    Node* camNode = world->CreateNode("Camera");
    Vec3 eye{0, 6.6f, -7.8f};
    camNode->SetPosition(eye);
    // The view direction is target minus eye, here (0, -6.6, 11.0), so the camera looks forward
    // and down at the board.
    camNode->SetRotation(LookRotation(Vec3{0, 0, 3.2f} - eye));
    auto* cam = camNode->AddComponent<CameraComponent>();
    cam->fov = 52;
    cam->skyMaterial = "Sky";

    auto* sun = world->CreateNode("Sun")->AddComponent<DirectionalLightComponent>();
    sun->direction = {0.45f, -1.0f, 0.35f};
    sun->shadowCenter = {0, 0, 3};
    sun->shadowRadius = 9;

    // The box is 0.4 thick and centred at y -0.2, which puts its top face at y 0, the height of
    // the board point sampled later.
    Mesh("Board", "Box", "Board", {0, -0.2f, 3})->GetComponent<MeshRenderer>()->size = {6, 0.4f, 14};
    for (float x : {-3.2f, 3.2f}) Mesh("Wall", "RoundedCube", "Wall", {x, 0.1f, 3}, {}, {0.4f, 0.6f, 14});
    // Block centres sit half a block above the board, 0.5 at scale 1 and 0.55 at scale 1.1, so
    // both blocks stand on y 0.
    Node* a = Mesh("Rabbit", "RoundedCube", "Emoji/7", {-0.9f, 0.5f, 1.2f}, Quat::Euler(0, 10, 0));
    Node* b = Mesh("Cat", "RoundedCube", "Emoji/8", {1.2f, 0.55f, 3.4f}, Quat::Euler(0, -18, 0), Vec3::One() * 1.1f);
    for (Node* n : {a, b}) n->GetComponent<MeshRenderer>()->cornerRadius = 0.16f;

    Node* labelNode = world->CreateNode("Score");
    labelNode->SetPosition({1.2f, 2.0f, 3.4f});
    auto* label = labelNode->AddComponent<WorldLabel>();
    label->text = "+8";
    Color::FromHex("#FFE14D", label->color);

    Node* burst = world->CreateNode("Burst");
    burst->SetPosition({-1.5f, 1.0f, 6.5f});
    burst->AddComponent<ParticleEffect>()->color = {1.0f, 0.55f, 0.75f, 1};

    world->RunFrame(0.02f);  // first frame uploads meshes, textures and glyphs
    std::string path = pd::test::TempPath("scene_renderer").string() + ".png";
    if (const char* out = std::getenv("PD_SCENE_SHOT")) path = out;
    // Only a request: the picture is taken by the frame that runs next, and its success can be
    // asked for after that.
    scene->RequestScreenshot(path);
    world->RunFrame(0.02f);
    ASSERT_TRUE(scene->LastScreenshotOk());
    auto saved = LoadImageFile(path);
    ASSERT_TRUE(saved);
    const Image& img = *saved;
    std::printf("scene screenshot: %s\n", path.c_str());
    // Projected points are used below as pixel coordinates, which is right only while the viewport
    // and the image have the same size.
    ASSERT_EQ(cam->Viewport(), Vec2(float(img.width), float(img.height)));

    // Sky: the top of the frame is the sky's blue.
    const uint8_t* top = img.Pixel(img.width / 2, 4);
    // Byte 2 is blue and byte 0 red. The sum is done in int, so adding 60 cannot wrap.
    EXPECT_GT(top[2], top[0] + 60);

    // The board is smooth and bright; each block's face shows its emoji's detail.
    Vec3 boardPoint = cam->WorldToScreen({0.3f, 0, 7.5f});
    Stats board = Patch(img, {boardPoint.x, boardPoint.y}, 4);
    EXPECT_GT(board.mean, 0.6f);
    EXPECT_LT(board.deviation, 0.03f);
    for (Node* n : {a, b}) {
        SCOPED_TRACE(n->Name());
        // The middle of the top face. The block's rotation can be left out because it turns about
        // the y axis, which leaves this offset unchanged.
        Vec3 top3 = n->Position() + Vec3{0, 0.5f * n->LocalScale().y, 0};
        Vec3 s = cam->WorldToScreen(top3);
        Stats face = Patch(img, {s.x, s.y}, 10);
        EXPECT_GT(face.deviation, 0.08f);
    }
    // Different values, different block colours: a corner of each front face, where no emoji reaches.
    auto faceCorner = [&](Node* n) {
        // A point on the side facing the camera, 0.3 off centre on a face that reaches 0.5. One
        // scale factor serves for the three axes because the blocks are scaled evenly; for the
        // second block, 1.1 gives (-0.33, -0.33, -0.55).
        Vec3 local = Vec3{-0.3f, -0.3f, -0.5f} * n->LocalScale().x;
        Vec3 s = cam->WorldToScreen(n->Position() + n->Rotation() * local);
        return img.Pixel(int(s.x), int(s.y));
    };
    const uint8_t* pa = faceCorner(a);
    const uint8_t* pb = faceCorner(b);
    EXPECT_GT(std::abs(pa[0] - pb[0]) + std::abs(pa[1] - pb[1]) + std::abs(pa[2] - pb[2]), 60);

    // The label: yellow fill inside a dark outline, around its projected point.
    Vec3 l = cam->WorldToScreen(labelNode->Position());
    int yellow = 0, dark = 0;
    // Covers 81 by 61 pixels. More than 40 of each shade is enough, so the exact glyph shapes do
    // not matter.
    for (int y = int(l.y) - 30; y <= int(l.y) + 30; ++y)
        for (int x = int(l.x) - 40; x <= int(l.x) + 40; ++x) {
            const uint8_t* p = img.Pixel(x, y);
            // The label colour #FFE14D is (255, 225, 77), which meets these limits with room for
            // some blending.
            if (p[0] > 220 && p[1] > 190 && p[2] < 140) ++yellow;
            if (Luma(p) < 0.3f) ++dark;
        }
    EXPECT_GT(yellow, 40);
    EXPECT_GT(dark, 40);
    // A picture asked for by name is kept; the scratch one only while there is a failure to look at.
    if (!std::getenv("PD_SCENE_SHOT") && !HasFailure()) std::remove(path.c_str());
}

}  // namespace
