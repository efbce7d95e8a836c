/*
 * Runs the game host inside a small engine world and checks how it moves between its states while
 * levels are loaded, ended, reloaded and left. A typical test starts one of the host's routines,
 * runs frames until the wanted state is reached, then looks at the host, the scenes, the UI
 * overlay and a log of the level's begin and end calls. Starting a routine runs its first part at
 * once, which is why some checks come before the first frame.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "framework/Level.h"
#include "game/Game.h"
#include "ui/RegisterUiComponents.h"
#include "ui/UIManager.h"

namespace {

// Counts the per-frame calls the host passes on and logs begin and end with the refresh flag as
// text: "End(refresh)" is the first half of a reload, "End(leave)" a real departure.
class HostTestLevel : public Base::Level {
public:
    int updates = 0, fixed = 0, late = 0;
    std::vector<std::string> life;
    // A reload destroys the level and its own log with it. This pointer leads to the fixture's
    // list, so the end of the old level and the beginning of the new one land in one sequence.
    static inline std::vector<std::string>* sharedLife = nullptr;
    void BeginLevel(bool refresh) override { Note(std::string("Begin(") + (refresh ? "refresh" : "new") + ")"); }
    void EndLevel(bool refresh) override { Note(std::string("End(") + (refresh ? "refresh" : "leave") + ")"); }
    void UpdateLevel(float) override { ++updates; }
    void FixedUpdateLevel(float) override { ++fixed; }
    void LateUpdateLevel(float) override { ++late; }

private:
    void Note(const std::string& s) {
        life.push_back(s);
        if (sharedLife) sharedLife->push_back(s);
    }
};

class GameHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::paths::SetAssetRoots({PD_TEST_DATA_DIR});
        RegisterUiComponents();
        engine::ComponentRegistry::Instance().Add<HostTestLevel>("HostTestLevel");
        world.SetBuildList({"Scenes/Emoji", "Scenes/Empty"});
        world.CreateScene("Game");
        host = world.CreateNode("Host")->AddComponent<Game>();
        HostTestLevel::sharedLife = &life;
        Game::SetUIRaycaster({});
    }
    void TearDown() override {
        // The list is declared after the world and therefore destroyed before it. A level that
        // logs while the world is torn down would otherwise write to a dead vector.
        HostTestLevel::sharedLife = nullptr;
        // The raycaster is static too: one left in place would reach the next test with references
        // to locals that are gone.
        Game::SetUIRaycaster({});
    }
    UIManager* MakeManager() {
        world.Instantiate(world.LoadTemplate("UI/TestManager").get());
        return UIManager::Instance();
    }
    // Frames until the predicate holds; -1 after a generous limit (a hang).
    template <class F>
    int FramesUntil(F done, int limit = 500) {
        // The predicate is checked after each frame, so a condition that already holds still
        // returns 1. The limit of 500 frames at 0.02 s is 10 s of world time.
        for (int i = 1; i <= limit; ++i) {
            world.RunFrame(0.02f);
            if (done()) return i;
        }
        return -1;
    }
    // A level in a scene of its own, as a level scene would hold it.
    HostTestLevel* CodeLevel() {
        // New nodes go into the active scene, so the level's scene is made active for a moment.
        // Unloading the level can then remove that scene without taking the host along.
        engine::Scene* main = world.ActiveScene();
        world.SetActiveScene(world.CreateScene("CodeLevel"));
        auto* l = world.CreateNode("Level")->AddComponent<HostTestLevel>();
        world.SetActiveScene(main);
        host->Startup(l);
        return l;
    }

    engine::World world;
    Game* host = nullptr;
    std::vector<std::string> life;
};

// Pauses are counted, and a resume at zero does nothing: in "RRP" the count goes 0, 0, 1 and not
// down to -2 first. A speed set during a pause waits for the resume: in "PSR" the scale goes 0, 0,
// 2.
TEST_F(GameHostTest, PauseNestsOnTheTimeScale) {
    struct Case {
        const char* ops;  // P pause, R resume, S set speed 2
        float timeScale;
        int pauseCount;
    };
    const Case cases[] = {
        {"PPR", 0, 1}, {"PPRR", 1, 0}, {"R", 1, 0}, {"RRP", 0, 1}, {"PS", 0, 1}, {"PSR", 2, 0}, {"S", 2, 0},
    };
    for (const Case& c : cases) {
        // A new host per row starts without pauses or a set speed; the time scale belongs to the
        // shared world and has to be put back by hand.
        auto* g = world.CreateNode("H")->AddComponent<Game>();
        world.GetTime().timeScale = 1;
        for (const char* p = c.ops; *p; ++p) {
            if (*p == 'P') g->PauseGame();
            if (*p == 'R') g->ResumeGame();
            if (*p == 'S') g->SetGameSpeed(2);
        }
        EXPECT_EQ(world.GetTime().timeScale, c.timeScale) << c.ops;
        EXPECT_EQ(g->GetPauseCount(), c.pauseCount) << c.ops;
        EXPECT_EQ(g->IsPaused(), c.pauseCount > 0) << c.ops;
    }
}

TEST_F(GameHostTest, DispatchFollowsTheState) {
    using S = Game::State;
    struct Case {
        S state;
        bool paused;
        int updates, fixed, late;
    };
    // RESULT still gets the plain update, but neither the fixed nor the late one. The single fixed
    // call expected in RUN counts on a 0.02 s frame making exactly one fixed step.
    const Case cases[] = {
        {S::RUN, false, 1, 1, 1},     {S::INTRO, false, 1, 1, 1}, {S::RESULT, false, 1, 0, 0},
        {S::LOADING, false, 0, 0, 0}, {S::IDLE, false, 0, 0, 0},  {S::RUN, true, 0, 0, 0},
    };
    HostTestLevel* level = CodeLevel();
    world.RunFrame(0.02f);  // the host's Start
    for (const Case& c : cases) {
        host->SetState(c.state);
        if (c.paused) host->PauseGame();
        level->updates = level->fixed = level->late = 0;
        world.RunFrame(0.02f);
        EXPECT_EQ(level->updates, c.updates) << int(c.state) << c.paused;
        EXPECT_EQ(level->fixed, c.fixed) << int(c.state) << c.paused;
        EXPECT_EQ(level->late, c.late) << int(c.state) << c.paused;
        if (c.paused) host->ResumeGame();
    }
    EXPECT_FLOAT_EQ(host->GetDeltaTime(), 0.02f);
}

TEST_F(GameHostTest, FirstResultWins) {
    CodeLevel();
    host->SetWin();
    host->SetLose();
    EXPECT_TRUE(host->HasWon());
    EXPECT_EQ(host->GetState(), Game::State::RESULT);
    host->SetState(Game::State::IDLE);
    host->SetLose();
    EXPECT_TRUE(host->HasWon()) << "ignored outside INTRO/RUN";
}

TEST_F(GameHostTest, LevelVariables) {
    host->SetLevelVariable("n", 7);
    host->SetLevelVariable("s", std::string("x"));
    EXPECT_EQ(host->GetLevelIntVariable("n"), 7);
    EXPECT_EQ(host->GetLevelIntVariable("absent", 3), 3);
    EXPECT_EQ(host->GetLevelIntVariable("s", 4), 4) << "not an integer: the default";
    EXPECT_FALSE(host->GetLevelVariable("absent").has_value());
    // Works without a level: the refresh flag decides whether the variables survive, as they do
    // for a reload but not for leaving.
    host->UninitLevel(nullptr, true);
    EXPECT_TRUE(host->GetLevelVariable("n").has_value()) << "a refresh keeps them";
    host->UninitLevel(nullptr, false);
    EXPECT_FALSE(host->GetLevelVariable("n").has_value());
}

TEST_F(GameHostTest, FirstLoadHasNoReleaseAndNoExtraFrames) {
    // There is no old level here to end, unload or release, so one frame is enough.
    host->StartRoutine(host->LoadLevelRoutine("Emoji", false, false));
    EXPECT_EQ(host->GetState(), Game::State::LOADING);
    EXPECT_EQ(FramesUntil([&] { return host->GetState() == Game::State::RUN; }), 1);
    ASSERT_NE(host->GetLevel(), nullptr);
    EXPECT_EQ(host->GetLevel()->GetGame(), host);
    EXPECT_EQ(world.ActiveScene()->Name(), "Emoji");

    // A reload goes through unload, release and the extra frames.
    host->StartRoutine(host->LoadLevelRoutine("Emoji", true, false));
    EXPECT_EQ(host->GetLevel(), nullptr) << "empty from the start of the unload";
    EXPECT_GT(FramesUntil([&] { return host->GetState() == Game::State::RUN; }), 3);
    EXPECT_EQ(life, (std::vector<std::string>{"Begin(new)", "End(refresh)", "Begin(refresh)"}));
}

TEST_F(GameHostTest, NotifyEndResultReloadsOnlyInResultKeepingVariables) {
    MakeManager();
    host->StartRoutine(host->Startup());
    ASSERT_GT(FramesUntil([&] { return host->GetState() == Game::State::RUN; }), 0);
    // The reference reads as empty once the level is destroyed; a raw pointer could not show that.
    engine::Ref<Base::Level> first = host->GetLevel();
    host->SetLevelVariable("score", 5);

    host->NotifyEndResult();
    EXPECT_EQ(host->GetState(), Game::State::RUN) << "outside RESULT: nothing";
    host->SetLose();
    host->NotifyEndResult();
    EXPECT_EQ(host->GetState(), Game::State::LOADING);
    ASSERT_GT(FramesUntil([&] { return host->GetState() == Game::State::RUN; }), 0);
    EXPECT_FALSE(first) << "the old level is gone";
    EXPECT_NE(host->GetLevel(), nullptr);
    EXPECT_EQ(host->GetLevelIntVariable("score"), 5);
    EXPECT_EQ(life, (std::vector<std::string>{"Begin(new)", "End(refresh)", "Begin(refresh)"}));
    EXPECT_EQ(world.LoadedScenes().size(), 2u) << "the old level scene is gone";
}

TEST_F(GameHostTest, StartupReadsIdleUntilTheLoadEnds) {
    UIManager* ui = MakeManager();
    // The load runs on after the start-up routine has ended. More than 20 frames at 0.02 s means
    // the two fades together take over 0.4 s.
    host->StartRoutine(host->Startup());
    EXPECT_EQ(host->GetState(), Game::State::IDLE) << "no view transition: the start-up routine ends at once";
    EXPECT_TRUE(ui->overlay->GetNode()->ActiveSelf()) << "the load fades the overlay in";
    ASSERT_GT(FramesUntil([&] { return host->GetState() == Game::State::RUN; }), 20) << "two fades";
    EXPECT_FALSE(ui->overlay->GetNode()->ActiveSelf());
}

TEST_F(GameHostTest, BackHomeWithoutALevelStillFadesAndPushesHome) {
    UIManager* ui = MakeManager();
    host->StartRoutine(host->BackToHomeRoutine());
    EXPECT_EQ(host->GetState(), Game::State::LOADING);
    EXPECT_TRUE(ui->IsLayerEmpty(UILayer::FOREGROUND)) << "home waits for the fade-in";
    int frames = FramesUntil([&] { return host->GetState() == Game::State::IDLE; });
    EXPECT_GT(frames, 20);
    EXPECT_EQ(ui->ViewCount(UILayer::FOREGROUND), 1u);
    EXPECT_FALSE(ui->overlay->GetNode()->ActiveSelf());
}

TEST_F(GameHostTest, BackHomeEndsTheLevelAndClearsItsVariables) {
    MakeManager();
    host->StartRoutine(host->LoadLevelRoutine("Emoji", false, false));
    world.RunFrame(0.02f);
    host->SetLevelVariable("x", 1);
    host->BackToHome();
    ASSERT_GT(FramesUntil([&] { return host->GetState() == Game::State::IDLE; }), 0);
    EXPECT_EQ(host->GetLevel(), nullptr);
    EXPECT_FALSE(host->GetLevelVariable("x").has_value());
    EXPECT_EQ(life, (std::vector<std::string>{"Begin(new)", "End(leave)"}));
    EXPECT_EQ(world.SceneByName("Emoji"), nullptr);
}

TEST_F(GameHostTest, LevelSceneWithoutALevelEndsIdleAtHome) {
    UIManager* ui = MakeManager();
    // The scene loads but holds no level, so the host unloads it again, pushes the home view and
    // ends in IDLE rather than staying in LOADING.
    host->StartRoutine(host->LoadLevelRoutine("Empty", false, true));
    ASSERT_GT(FramesUntil([&] { return host->GetState() == Game::State::IDLE; }), 0);
    EXPECT_EQ(host->GetLevel(), nullptr);
    EXPECT_EQ(ui->ViewCount(UILayer::FOREGROUND), 1u);
    EXPECT_FALSE(ui->overlay->GetNode()->ActiveSelf());
    EXPECT_EQ(world.SceneByName("Empty"), nullptr);

    host->StartRoutine(host->LoadLevelRoutine("NotInTheBuild", false, false));
    // Comparing with -1 accepts any number of frames; a host stuck in LOADING runs into the limit
    // and fails.
    EXPECT_GT(FramesUntil([&] { return host->GetState() == Game::State::IDLE; }), -1);
}

TEST_F(GameHostTest, UnloadLevelRestoresTheState) {
    CodeLevel();
    // Unloading passes through LOADING and then returns to the state from before, here RUN, even
    // though no level is left.
    host->UnloadLevel(false);
    EXPECT_EQ(host->GetState(), Game::State::LOADING);
    ASSERT_GT(FramesUntil([&] { return host->GetState() == Game::State::RUN; }), 0);
    EXPECT_EQ(host->GetLevel(), nullptr);
    EXPECT_EQ(life, (std::vector<std::string>{"Begin(new)", "End(leave)"}));
}

TEST_F(GameHostTest, TouchOverUiOnlyForHitsOnTheUiLayer) {
    engine::Node* ui = world.CreateNode("Button");
    ui->SetLayer(world.NameToLayer("UI"));
    engine::Node* other = world.CreateNode("World");
    struct Case {
        const char* name;
        std::vector<engine::Node*> hits;
        bool over;
    };
    // One hit on the UI layer is enough, wherever it stands in the list: in the last row the first
    // hit is on another layer and the answer is still true.
    const Case cases[] = {
        {"nothing there", {}, false},
        {"another layer only", {other}, false},
        {"a UI element", {other, ui}, true},
    };
    EXPECT_FALSE(host->IsTouchOverUI({1, 1})) << "no raycaster, no event system";
    for (const Case& c : cases) {
        Game::SetUIRaycaster([&](const Base::PointerEventData& at, std::vector<engine::ui::UIRaycastHit>& out) {
            EXPECT_EQ(at.position, (engine::Vec2{3, 4}));
            for (engine::Node* n : c.hits) out.push_back({n, n->Layer()});
        });
        EXPECT_EQ(host->IsTouchOverUI({3, 4}), c.over) << c.name;
    }
}

}  // namespace
