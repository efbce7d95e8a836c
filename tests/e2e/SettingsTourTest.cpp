// The settings and debug tour script (tests/e2e/data/settings-tour.txt) played through the --script
// input path, frame by frame as the executable plays it, with the state checked along the way.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "audio/SoundSystem.h"
#include "boot/Script.h"
#include "engine/console/CommandRegistry.h"
#include "game/DebugView.h"
#include "game/EventListener.h"
#include "game/GameManager.h"
#include "services/GameApplication.h"
#include "tests/e2e/PlaySession.h"
#include "ui/HUDView.h"
#include "ui/UIManager.h"

namespace {
using pdtest::PlaySession;
}

// Plays the script against one session and looks up checks by frame number in a map. State passes
// between checks through locals captured by reference: ui is set at frame 299 and read again at
// 1090 and 1130. An ASSERT inside a check leaves only that lambda, so the tour itself plays on.
TEST(SettingsTour, GearSettingsSwitchesThemeCodeRestartHomeDebugViewAndSetRes) {
    // The registry is shared, so commands left in it by another test would still be there when
    // this session starts.
    engine::console::CommandRegistry::Shared().Clear();
    auto script = boot::Script::Load(std::string(PD_TEST_DATA_DIR) + "/settings-tour.txt");
    ASSERT_TRUE(script);
    // The seed is optional in the header and is dereferenced on the next line, so a script without
    // one has to stop here.
    ASSERT_TRUE(script->Header().seed);
    PlaySession s(*script->Header().seed, Orvex::AdsMode::Instant, "tour");
    int themeChanges = 0;
    std::optional<int> hudCount;
    auto top = [&] { return s.TopView("FOREGROUND"); };
    UIManager* ui = nullptr;
    const std::map<int, std::function<void()>> checks = {
        {299, [&] {
             ui = UIManager::Instance();
             ASSERT_EQ(top(), "HUDView");
             ASSERT_EQ(GameManager::Instance()->GetDebugCode(), "pd") << "the packaged configuration's code";
             // Counting starts here, so frame 445 expects exactly one change since frame 299.
             EventListener::Instance()->ThemeChangeEvents.Add(EventHandler::Of(&themeChanges, 1, [&] { ++themeChanges; }));
         }},
        {335, [&] { EXPECT_EQ(top(), "SettingView"); }},
        {345, [&] { EXPECT_FALSE(SoundSystem::Instance()->IsMusicEnable()); }},
        {355, [&] { EXPECT_FALSE(SoundSystem::Instance()->IsSFXEnable()); }},
        {375, [&] {
             EXPECT_TRUE(SoundSystem::Instance()->IsMusicEnable());
             EXPECT_TRUE(SoundSystem::Instance()->IsSFXEnable());
         }},
        {445, [&] { EXPECT_EQ(themeChanges, 1); }},
        {510, [&] { EXPECT_EQ(top(), "LanguagesView"); }},
        {555, [&] { EXPECT_EQ(top(), "SettingView") << "the picker closed"; }},
        {595, [&] {
             EXPECT_EQ(top(), "SettingView");
             // The baseline for frame 790, where both debug flags must have turned on.
             EXPECT_FALSE(GameManager::Instance()->IsDebugMode());
         }},
        {790, [&] {
             EXPECT_TRUE(GameManager::Instance()->IsDebugMode());
             EXPECT_TRUE(Orvex::GameApplication::Instance()->IsDebugMode());
         }},
        {850, [&] {
             EXPECT_EQ(top(), "HUDView") << "restart closed the settings view";
             EXPECT_NE(PlaySession::Board(), nullptr);
         }},
        {950, [&] { EXPECT_EQ(top(), "HomeView"); }},
        {1090, [&] {
             EXPECT_EQ(top(), "HUDView") << "play brought the board back";
             hudCount = int(ui->Views(UILayer::FOREGROUND).size());
             EXPECT_EQ(*hudCount, 1) << "one HUD";
         }},
        {1130, [&] {
             auto* dv = ui->GetActiveView<DebugView>(UILayer::FOREGROUND);
             ASSERT_NE(dv, nullptr);
             // The HUD is looked up afresh after the trip home and back, so a pointer kept to a
             // different HUD would fail.
             EXPECT_EQ(dv->Hud(), ui->GetActiveView<HUDView>(UILayer::FOREGROUND));
         }},
        {1165, [&] { EXPECT_EQ(s.World().GetInput().ScreenSize().y, 1920); }},
        {1190, [&] {
             EXPECT_EQ(s.World().GetInput().ScreenSize().x, 1080);
             EXPECT_EQ(s.World().GetInput().ScreenSize().y, 1440);
         }},
    };
    bool quit = false;
    // The cap ends a script that does not quit, which then fails on quit below. A check keyed
    // later than the quitting frame is not reached.
    while (!quit && s.FrameNumber() < 1500) {
        // Input belongs to the frame about to run: with FrameNumber() at 298 the input for 299 is
        // applied, Frame() plays it, and check 299 sees the result.
        const int frame = s.FrameNumber() + 1;
        quit = script->Apply(frame, s.World().GetInput()).quit;
        s.Frame();
        if (auto it = checks.find(frame); it != checks.end()) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            it->second();
        }
    }
    EXPECT_TRUE(quit);
    engine::console::CommandRegistry::Shared().Clear();
}
