// The end view over a lost board: the board keeps playing under it, so the scores it shows follow
// the level's and never lag behind the HUD's.
#include <gtest/gtest.h>

#include <string>

#include "gameplay/Level.h"
#include "storage/SaveDataClass.h"
#include "tests/e2e/PlaySession.h"

namespace {

using pdtest::PlaySession;

std::string LabelText(PlaySession& s, const std::string& view, const std::string& name) {
    const auto ui = s.Ui();
    for (const auto& l : ui["labels"])
        if (l["view"] == view && l["name"] == name) return l["text"].get<std::string>();
    return "<not on screen>";
}

TEST(WinView, ScoresFollowMergesThatFinishUnderTheView) {
    PlaySession s(21, Orvex::AdsMode::Instant, "end-scores");
    s.Lose();
    Plumdrop::Level* board = PlaySession::Board();
    ASSERT_TRUE(s.RunUntil([&] { auto b = s.Button("WinView", "BtnContinue"); return b && (*b)["takesInput"].get<bool>(); }));
    EXPECT_EQ(LabelText(s, "WinView", "Score"), std::to_string(board->GetScore()));
    // A merge still under way when the game was lost ends while the view is up.
    board->OnMerge(engine::Vec3{0.0f, 0.5f, 6.0f}, 7);
    s.Frames(3);
    EXPECT_EQ(LabelText(s, "WinView", "Score"), std::to_string(board->GetScore()));
    const std::string best = LabelText(s, "WinView", "Best");
    EXPECT_NE(best.find(std::to_string(SaveDataClass::GetBestScore())), std::string::npos) << best;
    EXPECT_GE(SaveDataClass::GetBestScore(), board->GetScore());
    // Continue plays on with the score the view showed last.
    ASSERT_TRUE(s.TapWhenReady("WinView", "BtnContinue"));
    ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("WinView"); }));
    EXPECT_EQ(board->GetScore(), std::stoi(LabelText(s, "HUDView", "TxtScore")));
}

}  // namespace

namespace {

// Quitting at the end view and starting again must not let a lost game play on for free.
TEST(WinView, QuittingAtTheEndViewDoesNotEscapeTheLoss) {
    PlaySession s(23, Orvex::AdsMode::Instant, "end-quit");
    s.Lose();
    // The snapshot taken at the last spawn may hold the losing block, still on its way.
    Plumdrop::Level* lost = PlaySession::Board();
    lost->SetOfflineLevelData(Plumdrop::LevelTestPeer::Snapshot(*lost));
    s.World().SetApplicationPaused(true);  // as closing the window does
    s.Restart();
    ASSERT_TRUE(s.RunUntil([] { return PlaySession::Board() && PlaySession::Ready(); }));
    // The restored block comes to rest inside the margin again: the game is lost again.
    ASSERT_TRUE(s.RunUntil([] { return PlaySession::Board()->IsWin(); }, 60 * 5));
    EXPECT_TRUE(s.RunUntil([&] { return s.ViewOpen("WinView"); }));
}

}  // namespace
