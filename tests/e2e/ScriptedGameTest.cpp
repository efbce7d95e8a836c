// One whole game in-process and headless, adverts in instant mode, every press a tap through the
// scripted input path: a bomb, a loss, continue through the rewarded button, a second loss, a new game;
// then the stored best score, the power counts and the analytics lines the views wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Random.h"
#include "gameplay/Level.h"
#include "storage/SaveDataClass.h"
#include "tests/e2e/PlaySession.h"
#include "ui/HUDView.h"
#include "ui/UIManager.h"

namespace {

using pdtest::PlaySession;
Plumdrop::Level* L() { return PlaySession::Board(); }

// Board pixels (1080x1920 portrait) for a block launched at world x: the aim moves DRAG_SENSITIVITY
// units per screen width from where the press began.
constexpr float kBoardY = 1300;
float PixelsFor(float dx) { return dx / Plumdrop::Level::DRAG_SENSITIVITY * 1080.0f; }

class ScriptedGame : public ::testing::Test {
protected:
    void SetUp() override { s_ = std::make_unique<PlaySession>(11, Orvex::AdsMode::Instant, "scripted"); }
    void TearDown() override { s_.reset(); }

    // Offers and prompts a player closes with their buttons.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 60 * 30) {
        for (int f = 0; f < maxFrames; ++f) {
            if (done()) return true;
            if (UIManager::Instance() && UIManager::Instance()->IsReady() &&
                (s_->Tap("NewEmojiView", "BtnNext") || s_->Tap("RateView", "BtnClose")))
                continue;
            s_->Frame();
        }
        return done();
    }
    // A drag on the board from the centre to the aimed x, released there.
    void Launch(float x) {
        const Plumdrop::Block* active = L()->GetActiveBlock();
        const float from = 540, to = 540 + PixelsFor(x - active->GetCenterPosition().x);
        s_->Frame({"press " + std::to_string(from) + " " + std::to_string(kBoardY)});
        s_->Frame({"drag " + std::to_string(to) + " " + std::to_string(kBoardY)});
        s_->Frame({"release " + std::to_string(to) + " " + std::to_string(kBoardY)});
    }
    // A slow launch stops inside the lose margin; the end view is up once its show animation ended.
    void LoseOnce() {
        ASSERT_TRUE(RunUntil([] { return L() && L()->CanLaunch(); }));
        const float speed = L()->launchSpeed;
        L()->launchSpeed = 1.0f;
        Launch(0.0f);
        ASSERT_TRUE(RunUntil([&] { return L()->IsWin() && s_->ViewOpen("WinView") && UIManager::Instance()->IsReady(); }));
        L()->launchSpeed = speed;
    }
    // Aims at free blocks of the same value, as a player would, until the score moves.
    void MergeOnce() {
        const int start = L()->GetScore();
        for (int launch = 0; launch < 20 && L()->GetScore() == start; ++launch) {
            ASSERT_TRUE(RunUntil([] { return L()->CanLaunch(); }));
            const Plumdrop::Block* active = L()->GetActiveBlock();
            float x = engine::Random::Global().Range(L()->blockMinX, L()->blockMaxX);
            for (const auto& ref : L()->GetBlocks())
                if (const Plumdrop::Block* b = ref.Get(); b && b != active && b->IsFree() &&
                                                          b->GetValue() == active->GetValue())
                    x = b->GetCenterPosition().x;
            Launch(x);
            RunUntil([start] { return L()->GetScore() != start; }, 90);
        }
        ASSERT_GT(L()->GetScore(), start);
        ASSERT_TRUE(RunUntil([] { return L()->CanLaunch(); }));
    }

    std::unique_ptr<PlaySession> s_;
};

TEST_F(ScriptedGame, LoseContinueLoseAgainAndStartANewGame) {
    ASSERT_TRUE(RunUntil([] { return L() && L()->CanLaunch(); }));
    const int bombs = SaveDataClass::GetPowerBomb();
    const int hearts = SaveDataClass::GetPowerHeart();

    // A tap on the bomb button, then a launch: one bomb spent, one launch made.
    const int launches = L()->LaunchCount();
    ASSERT_TRUE(s_->Tap("HUDView", "BtnBomb"));
    ASSERT_TRUE(L()->IsInPower());
    EXPECT_EQ(L()->LaunchCount(), launches);
    Launch(0.5f);
    EXPECT_EQ(L()->LaunchCount(), launches + 1);
    ASSERT_TRUE(RunUntil([] { return L()->CanLaunch(); }));
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), bombs - 1);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), hearts);
    MergeOnce();

    LoseOnce();
    EXPECT_EQ(s_->CountEvent("UI_SHOW_WIN"), 1);
    // Instant adverts: the rewarded video counts as watched as soon as it is asked for.
    ASSERT_TRUE(s_->TapWhenReady("WinView", "BtnContinue"));
    ASSERT_TRUE(RunUntil([&] { return !s_->ViewOpen("WinView") && UIManager::Instance()->IsReady(); }));
    EXPECT_FALSE(L()->IsWin());
    EXPECT_EQ(s_->CountEvent("GAME_END_CONTINUE"), 1);

    LoseOnce();
    EXPECT_EQ(s_->CountEvent("UI_SHOW_WIN"), 2);
    const int lostScore = L()->GetScore();
    const int bestBeforeNewGame = SaveDataClass::GetBestScore();
    // Scores only grow within a game and every merge offers the new total as best.
    EXPECT_EQ(bestBeforeNewGame, lostScore);
    ASSERT_TRUE(s_->TapWhenReady("WinView", "BtnNewGame"));
    ASSERT_TRUE(RunUntil([&] { return !s_->ViewOpen("WinView") && L() && !L()->IsWin() && L()->CanLaunch(); }));
    EXPECT_EQ(s_->CountEvent("GAME_END_NEWGAME"), 1);
    EXPECT_EQ(s_->CountEvent("GAME_END_CONTINUE"), 1);
    EXPECT_EQ(s_->CountEvent("UI_SHOW_WIN"), 2);
    EXPECT_FALSE(L()->GetBlocks().empty());
    auto* newHud = UIManager::Instance()->GetActiveView<HUDView>(UILayer::FOREGROUND);
    ASSERT_NE(newHud, nullptr);
    EXPECT_EQ(newHud->Score(), L()->GetScore());

    const int best = std::max(bestBeforeNewGame, L()->GetScore());
    EXPECT_EQ(SaveDataClass::GetBestScore(), best);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), bombs - 1);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), hearts);

    // The counts and the best score are in the store's file, not only in memory.
    s_->Close();
    boot::OpenDataFolder(s_->Dir().string());
    EXPECT_EQ(SaveDataClass::GetBestScore(), best);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), bombs - 1);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), hearts);
}

}  // namespace
