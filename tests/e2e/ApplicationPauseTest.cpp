// Focus lost and minimised through the window's own event queue, as a desktop sends them: play holds
// where it is (no physics, no timers, no real-time clock for adverts), the board is saved when it is at
// rest, and focus regained carries on from there. The launch itself is mouse events on the window, a
// landscape one, so they also go through the play column's mapping.
#include <gtest/gtest.h>

#include "tests/engine/render/GlFixture.h"

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "boot/GameSession.h"
#include "boot/UiQuery.h"
#include "engine/core/PlayArea.h"
#include "engine/core/SdlEvents.h"
#include "engine/core/World.h"
#include "engine/render/Window.h"
#include "engine/store/KeyValueStore.h"
#include "game/Game.h"
#include "gameplay/Block.h"
#include "gameplay/Level.h"
#include "tests/e2e/PlaySession.h"
#include "ui/SettingView.h"
#include "ui/UIManager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kBoardKey = "OFFLINE_LEVEL_SAVE";

class ApplicationPause : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = engine::test::OffscreenWindow(480, 320);
        if (!window_) GTEST_SKIP() << "no GL context available";
        play_ = std::make_unique<pdtest::PlaySession>(21, Orvex::AdsMode::Off, "pause", window_.get());
    }
    void TearDown() override {
        play_.reset();
        window_.reset();
    }

    engine::World& World() { return play_->World(); }
    Plumdrop::Level* Level() { return World().FindObjectOfType<Plumdrop::Level>(); }

    // One frame the way the executable runs it: the window's events, then the frame.
    void Frame() {
        engine::PumpResult pump = engine::PumpSdlEvents(World());
        if (pump.pauseChanged) play_->Session().Systems().SetPaused(pump.paused);
        World().RunFrame(kFrame);
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames) {
        for (int f = 0; f < maxFrames; ++f) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // Press at (x, y), move `dx` sideways and release, a frame each, as a player's drag comes.
    void DragOverFrames(int x, int y, int dx) {
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Frame();
        Mouse(SDL_MOUSEMOTION, x + dx, y);
        Frame();
        Mouse(SDL_MOUSEBUTTONUP, x + dx, y);
        Frame();
    }
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void WindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window_->Native());
        e.window.event = what;
        Push(e);
    }
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        const Uint32 id = SDL_GetWindowID(window_->Native());
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id;
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = id;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }

    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<pdtest::PlaySession> play_;
};

TEST_F(ApplicationPause, FocusLossHoldsPlayAndSavesTheBoardAtRestFocusBackCarriesOn) {
    ASSERT_TRUE(RunUntil([&] { return Level() && Level()->CanLaunch(); }, 60 * 20)) << "no block to aim";
    // A 480x320 window plays in a 180-pixel column; the game's screen is the column.
    const engine::PlayArea area = engine::FitPlayArea(480, 320);
    EXPECT_EQ(World().GetInput().ScreenSize().x, area.width);
    // Let whatever came to rest settle, then pause at this quiet point: the board is saved without the
    // block being aimed.
    RunUntil([] { return false; }, 30);
    engine::KeyValueStore::Default().Delete(kBoardKey);
    const size_t onBoard = Level()->GetBlocks().size() - 1;
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    EXPECT_TRUE(World().IsApplicationPaused());
    ASSERT_TRUE(engine::KeyValueStore::Default().Has(kBoardKey)) << "board not saved at a quiet point";
    const std::string saved = engine::KeyValueStore::Default().GetString(kBoardKey, "");
    size_t records = 0;
    for (size_t at = saved.find("\"level\""); at != std::string::npos; at = saved.find("\"level\"", at + 1)) ++records;
    EXPECT_EQ(records, onBoard) << saved;
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    EXPECT_FALSE(World().IsApplicationPaused());

    // Launch with the mouse inside the column, then lose focus while the block flies.
    Plumdrop::Block* flying = Level()->GetActiveBlock();
    ASSERT_NE(flying, nullptr);
    const int cx = int(area.x + area.width / 2), y = int(area.height * 0.6f);
    DragOverFrames(cx, y, 10);
    ASSERT_EQ(Level()->GetState(), Plumdrop::Level::State::WAIT) << "the mouse did not launch the block";
    for (int f = 0; f < 5; ++f) Frame();
    const engine::Vec3 before = flying->GetBodyPosition();
    const size_t blocks = Level()->GetBlocks().size();
    const engine::Time clock = World().GetTime();

    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    for (int f = 0; f < 90; ++f) Frame();  // a second and a half away
    EXPECT_TRUE(World().IsApplicationPaused());
    ASSERT_NE(Game::Instance(), nullptr);
    EXPECT_TRUE(Game::Instance()->IsPaused());
    const engine::Vec3 held = flying->GetBodyPosition();
    EXPECT_EQ(held.x, before.x);
    EXPECT_EQ(held.y, before.y);
    EXPECT_EQ(held.z, before.z);
    EXPECT_EQ(Level()->GetState(), Plumdrop::Level::State::WAIT) << "the next block came while away";
    EXPECT_EQ(Level()->GetBlocks().size(), blocks);
    EXPECT_EQ(World().GetTime().fixedTime, clock.fixedTime) << "physics stepped";
    EXPECT_EQ(World().GetTime().time, clock.time) << "game time ran";
    EXPECT_EQ(World().GetTime().unscaledTime, clock.unscaledTime) << "real-time clocks (adverts) ran";

    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    Frame();
    Frame();
    EXPECT_FALSE(World().IsApplicationPaused());
    EXPECT_FALSE(Game::Instance()->IsPaused());
    EXPECT_NE(flying->GetBodyPosition().z, before.z) << "the block did not fly on";
    EXPECT_TRUE(RunUntil([&] { return Level()->CanLaunch(); }, 60 * 10)) << "no next block after resuming";
}

// A click on a window in the background, or the one that gives it the focus back, only focuses it:
// it neither aims the block nor presses the button under it. The next click plays.
TEST_F(ApplicationPause, PressesInTheBackgroundAndTheFocusingClickOnlyFocus) {
    ASSERT_TRUE(RunUntil([&] { return Level() && Level()->CanLaunch(); }, 60 * 20)) << "no block to aim";
    const engine::PlayArea area = engine::FitPlayArea(480, 320);
    const int cx = int(area.x + area.width / 2), y = int(area.height * 0.6f);
    const auto gear = boot::FindButton(World(), "HUDView", "BtnSetting");
    ASSERT_TRUE(gear && gear->takesInput);
    const int gx = int(area.x + gear->Centre().x), gy = int(area.y + gear->Centre().y);
    auto settingsOpen = [] {
        UIManager* ui = UIManager::Instance();
        return ui && ui->GetActiveView<SettingView>(UILayer::FOREGROUND);
    };
    Plumdrop::Block* block = Level()->GetActiveBlock();
    ASSERT_NE(block, nullptr);
    const float startX = block->GetBodyPosition().x;

    struct Row {
        const char* what;
        bool inBackground;  // the click comes before the focus, else with it
        bool onGear;        // else a drag on the board
    };
    for (const Row row : {Row{"a drag on the board in the background", true, false},
                          Row{"a click on the gear in the background", true, true},
                          Row{"the drag that gives the focus back", false, false},
                          Row{"the click on the gear that gives the focus back", false, true}}) {
        SCOPED_TRACE(row.what);
        WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        Frame();
        ASSERT_TRUE(World().IsApplicationPaused());
        if (!row.inBackground) WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        const int px = row.onGear ? gx : cx, py = row.onGear ? gy : y, dx = row.onGear ? 0 : 40;
        Mouse(SDL_MOUSEBUTTONDOWN, px, py);
        Mouse(SDL_MOUSEMOTION, px + dx, py);
        Mouse(SDL_MOUSEBUTTONUP, px + dx, py);
        if (row.inBackground) WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        for (int f = 0; f < 20; ++f) Frame();
        EXPECT_FALSE(World().IsApplicationPaused());
        EXPECT_EQ(Level()->GetState(), Plumdrop::Level::State::AIM) << "the block was launched";
        EXPECT_EQ(Level()->GetActiveBlock(), block);
        EXPECT_EQ(block->GetBodyPosition().x, startX) << "the block was aimed";
        EXPECT_FALSE(settingsOpen()) << "the gear was pressed";
        EXPECT_FALSE(World().GetInput().PointerHeld());
    }

    // Focused, the same drag plays.
    DragOverFrames(cx, y, 10);
    EXPECT_EQ(Level()->GetState(), Plumdrop::Level::State::WAIT) << "a focused drag did not launch";
}

}  // namespace
