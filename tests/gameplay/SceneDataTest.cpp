// The packaged level scene and block template load cleanly and play a launch.
#include "engine/scene/RegisterSceneComponents.h"
#include "framework/RegisterFrameworkComponents.h"
#include "tests/gameplay/BoardFixture.h"

namespace pdtest {
namespace {

// Extends the board fixture with component registration and layer names, both in place before a
// test loads its scene.
class SceneDataTest : public BoardTest {
protected:
    void SetUp() override {
        // The static's initializer runs at the first SetUp in the process and later ones skip it,
        // so the types are registered once however many tests use this fixture.
        static bool once = [] {
            engine::RegisterSceneComponents();
            RegisterFrameworkComponents();
            return true;
        }();
        (void)once;
        // Outside the one-time block, so the names are applied again at each SetUp.
        world.SetLayerName(10, "Wall");
        world.SetLayerName(11, "LoseLine");
        world.SetLayerName(5, "UI");
    }
};

TEST_F(SceneDataTest, EmojiSceneWiresTheLevelAndPlaysALaunch) {
    LogCapture log;
    world.SetBuildList({"Scenes/Emoji"});
    world.LoadSceneAsync("Emoji");
    Frames(2);
    for (auto& l : log.lines) EXPECT_EQ(l.find("[Template]"), std::string::npos) << l;
    level = world.FindObjectOfType<Plumdrop::Level>();
    ASSERT_NE(level, nullptr);
    // These checks are fatal because the steps below go through the same pointers.
    ASSERT_TRUE(level->blockTemplate);
    ASSERT_TRUE(level->blockContainer && level->blockStartPoint && level->tfLosePos && level->tfMovingDirection);
    ASSERT_TRUE(level->templateExp && level->templateExpHeart && level->templateExpBomb && level->templateScore);
    EXPECT_EQ(level->confettis.size(), 2u);
    EXPECT_TRUE(level->confettis[0] && level->confettis[1]);
    EXPECT_TRUE(level->cameraShake && level->backgroundRenderer);

    driver = world.CreateNode("Driver")->AddComponent<LevelDriver>();
    driver->level = level;
    level->BeginLevel(false);
    Plumdrop::Block* b = nullptr;
    // The wait is capped at 200 frames, four seconds at the 50 frames a second used below, so a
    // block that never becomes ready fails the test instead of hanging it.
    for (int i = 0; i < 200 && !level->CanLaunch(); ++i) Frames(1);
    b = level->GetActiveBlock();
    ASSERT_NE(b, nullptr) << "the appear clip ends in EndAppear";
    EXPECT_EQ(b->GetNode()->Position().z, level->blockStartPoint->Position().z);
    ASSERT_TRUE(level->LaunchAt(1.0f));
    Frames(150);  // three seconds: it slides along the board and stops before the far wall
    EXPECT_TRUE(b->IsStay());
    // The block must rest more than one unit past the lose line but short of 15.5, and x may drift
    // at most 0.15 from the launch at 1.0.
    EXPECT_GT(b->GetCenterPosition().z, level->LoseLineZ() + 1) << level->DumpState();
    EXPECT_LT(b->GetCenterPosition().z, 15.5f);
    EXPECT_NEAR(b->GetCenterPosition().x, 1.0f, 0.15f) << level->DumpState();
    EXPECT_FALSE(level->IsWin());
}

}  // namespace
}  // namespace pdtest
