// A player who taps again while the board is changing (the fades of a new game, of the way home, of
// the home view's play): the first tap decides, and the game ends up with one board and one HUD on top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Game.h"
#include "gameplay/Level.h"
#include "tests/e2e/PlaySession.h"

namespace {

using pdtest::PlaySession;

struct Row {
    const char* name;
    bool fromHome;       // start on the home view (reached through the HUD's home button)
    const char* first;   // the button of the first tap
    const char* again;   // the HUD or home button tapped again and again while the change runs
};

int Count(const nlohmann::json& names, const std::string& view) {
    int n = 0;
    for (const auto& v : names) n += v == view;
    return n;
}

TEST(SceneChangeTap, TapsDuringTheChangeLeaveOneBoardAndOneHud) {
    const std::vector<Row> rows = {
        {"new game, new game", false, "BtnReplay", "BtnReplay"},
        {"new game, home", false, "BtnReplay", "BtnHome"},
        {"new game, settings", false, "BtnReplay", "BtnSetting"},
        {"home: play, play", true, "BtnPlay", "BtnPlay"},
        {"home: play, progress", true, "BtnPlay", "BtnProgress"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlaySession s(3, Orvex::AdsMode::Instant, "scene-change-tap");
        ASSERT_TRUE(s.WaitForAim());
        const char* view = row.fromHome ? "HomeView" : "HUDView";
        if (row.fromHome) {
            ASSERT_TRUE(s.Tap("HUDView", "BtnHome"));
            ASSERT_TRUE(s.RunUntil([&] {
                return s.TopView("FOREGROUND") == "HomeView" && PlaySession::Ready() && !Game::Instance()->IsLoading();
            }));
        }
        auto again = s.Button(view, row.again);
        ASSERT_TRUE(again);
        const auto& r = (*again)["rect"];
        const float x = r[0].get<float>() + r[2].get<float>() / 2, y = r[1].get<float>() + r[3].get<float>() / 2;
        ASSERT_TRUE(s.Tap(view, row.first));
        // Through both fades, where the view going and the HUD coming both still show their buttons.
        ASSERT_TRUE(Game::Instance()->IsLoading());
        for (int f = 0; f < 600 && Game::Instance()->IsLoading(); f += 2) {
            s.Frame();
            s.TapAt(x, y);
        }
        ASSERT_TRUE(s.RunUntil([&] { return PlaySession::Board() && PlaySession::Board()->CanLaunch() && PlaySession::Ready(); }))
            << s.Ui()["views"].dump();
        s.Frames(60);
        const auto ui = s.Ui();
        const auto& fg = ui["views"]["FOREGROUND"];
        std::vector<Plumdrop::Level*> levels;
        s.World().FindObjectsOfType(levels);
        EXPECT_EQ(levels.size(), 1u) << ui["views"].dump();
        EXPECT_EQ(Count(fg, "HomeView"), 0) << ui["views"].dump();
        ASSERT_EQ(Count(fg, "HUDView"), 1) << ui["views"].dump();
        // Only a view opened from the HUD may lie above it.
        EXPECT_TRUE(fg.front() == "HUDView") << ui["views"].dump();
    }
}

}  // namespace
