// The board as a window of any shape shows it: from the launch point to the top of the far wall in
// sight, below the HUD's top panel, and the HUD inside the screen. A window wider than a phone held
// upright plays in a centred portrait column, so the game sees the column as its screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "boot/GameSession.h"
#include "engine/core/PlayArea.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/scene/CameraComponent.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/Level.h"
#include "tests/e2e/PlaySession.h"
#include "ui/HUDView.h"

namespace fs = std::filesystem;
using engine::Vec2;
using engine::Vec3;

namespace {

class BoardFraming : public ::testing::Test {
protected:
    pdtest::PlayEnvironment env_{"framing", 5, Orvex::AdsMode::Off};
};

// The box of a node's collider, in world space (the board's parts are not rotated).
void Corners(engine::Node* n, Vec3 out[8]) {
    auto* box = n->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr) << n->Name();
    const Vec3 c = n->Position(), h = box->size * 0.5f;
    for (int i = 0; i < 8; ++i)
        out[i] = {c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y), c.z + (i & 4 ? h.z : -h.z)};
}

TEST_F(BoardFraming, EveryWindowShapeShowsTheWholeBoardBelowTheTopPanel) {
    struct Shape {
        float width, height;
    };
    // Phone shapes upright, the default window, wide and square desktop windows, a very narrow one.
    const Shape shapes[] = {{540, 960}, {1080, 1920}, {1080, 2400}, {400, 1000}, {300, 1000}, {900, 600},
                            {1200, 1000}, {1920, 1080}, {1024, 1024}, {3440, 1440}};
    for (const Shape& shape : shapes) {
        const std::string name = std::to_string(int(shape.width)) + "x" + std::to_string(int(shape.height));
        SCOPED_TRACE(name);
        const engine::PlayArea area = engine::FitPlayArea(shape.width, shape.height);
        ASSERT_LE(area.width / area.height, engine::kMaxPlayAspect + 0.01f);
        ASSERT_EQ(area.height, shape.height);
        ASSERT_NEAR(area.x * 2 + area.width, shape.width, 1.0f);  // centred
        const Vec2 screen{area.width, area.height};

        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        boot::GameSession session(nullptr, {shape.width, shape.height});
        engine::World& world = session.World();
        EXPECT_EQ(world.GetInput().ScreenSize().x, screen.x) << "the session's screen is the play column";
        EXPECT_EQ(world.GetInput().ScreenSize().y, screen.y);
        HUDView* hud = nullptr;
        Plumdrop::Level* level = nullptr;
        for (int f = 0; f < 60 * 20 && !(hud && level && level->CanLaunch()); ++f) {
            world.RunFrame(1.0f / 60.0f);
            hud = world.FindObjectOfType<HUDView>();
            level = world.FindObjectOfType<Plumdrop::Level>();
        }
        ASSERT_TRUE(hud && level && level->CanLaunch()) << "no block to aim within 20 s";
        // Headless runs have no renderer to tell the camera its screen.
        engine::CameraComponent* camera = engine::CameraComponent::Main();
        ASSERT_NE(camera, nullptr);
        camera->SetViewport(screen);

        // Laid out as a frame draws it (headless, nothing else asks for the layout).
        auto* canvas = hud->GetNode()->GetComponent<engine::ui::Canvas>();
        ASSERT_NE(canvas, nullptr);
        canvas->Rebuild(screen);
        engine::Node* panel = hud->GetNode()->FindDescendant("Panel");
        ASSERT_NE(panel, nullptr);
        const auto top = panel->GetComponent<engine::ui::RectTransform>()->ScreenRectPx();
        const float panelBottom = top.y + top.h;
        EXPECT_GT(panelBottom, 0.0f);
        // Every part of the top bar stays on the screen.
        for (engine::Node* part : panel->Parent()->Children()) {
            auto* rt = part->GetComponent<engine::ui::RectTransform>();
            if (!rt || !part->ActiveSelf()) continue;
            const auto r = rt->ScreenRectPx();
            EXPECT_GE(r.x, -0.5f) << part->Name();
            EXPECT_LE(r.x + r.w, screen.x + 0.5f) << part->Name();
        }

        engine::Node* root = level->GetNode();
        Vec3 corners[8];
        const float margin = screen.y * 0.01f;
        for (const char* part : {"WallFar", "WallLeft", "WallRight"}) {
            engine::Node* n = root->FindDescendant(part);
            ASSERT_NE(n, nullptr) << part;
            Corners(n, corners);
            if (::testing::Test::HasFatalFailure()) return;
            for (const Vec3& c : corners) {
                if (c.z < level->GetActiveBlock()->GetNode()->Position().z) continue;  // behind the launch point
                const Vec3 p = camera->WorldToScreen(c);
                EXPECT_GT(p.y, panelBottom + margin) << part << " corner " << c.x << "," << c.y << "," << c.z;
                EXPECT_GE(p.x, 0.0f) << part;
                EXPECT_LE(p.x, screen.x) << part;
            }
        }
        // The side walls beside the launch point, outer top edges: the board is in sight across its width.
        const float launchZ = level->GetActiveBlock()->GetNode()->Position().z;
        for (const char* part : {"WallLeft", "WallRight"}) {
            engine::Node* n = root->FindDescendant(part);
            const Vec3 half = n->GetComponent<engine::BoxCollider>()->size * 0.5f;
            const float outer = n->Position().x + (n->Position().x < 0 ? -half.x : half.x);
            const Vec3 p = camera->WorldToScreen({outer, n->Position().y + half.y, launchZ});
            EXPECT_GE(p.x, 0.0f) << part << " beside the launch point";
            EXPECT_LE(p.x, screen.x) << part << " beside the launch point";
        }
        const Vec3 launch = camera->WorldToScreen(level->GetActiveBlock()->GetCenterPosition());
        EXPECT_GT(launch.y, panelBottom);
        EXPECT_LT(launch.y, screen.y * 0.85f);
        EXPECT_GT(launch.x, 0.0f);
        EXPECT_LT(launch.x, screen.x);
    }
}

TEST(PlayArea, UprightWindowsAreUsedWholeAndWiderOnesGetACentredColumn) {
    struct Case {
        float w, h;
        engine::PlayArea want;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},     {1080, 2400, {0, 0, 1080, 2400}}, {900, 600, {281, 0, 338, 600}},
        {1200, 1000, {318, 0, 563, 1000}}, {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const engine::PlayArea a = engine::FitPlayArea(c.w, c.h);
        EXPECT_EQ(a.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(a.y, c.want.y);
        EXPECT_EQ(a.width, c.want.width);
        EXPECT_EQ(a.height, c.want.height);
    }
}

}  // namespace
