// The adverts' call to action ("Play now", "Keep merging") in the running game: greyed and harmless
// while the advert runs, then it takes the player back to the game the way the close button does.
#include <gtest/gtest.h>

#include <string>

#include "services/GameApplication.h"
#include "storage/OfflineData.h"
#include "tests/e2e/PlaySession.h"

namespace {

using pdtest::PlaySession;

// Taps the centre of a button whether or not it takes input now.
void TapCentre(PlaySession& s, const std::string& view, const std::string& name) {
    auto b = s.Button(view, name);
    ASSERT_TRUE(b) << view << "/" << name << " is not on screen";
    const auto& r = (*b)["rect"];
    s.TapAt(r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2);
}

bool TakesInput(PlaySession& s, const std::string& view, const std::string& name) {
    auto b = s.Button(view, name);
    return b && (*b)["takesInput"].get<bool>();
}

}  // namespace

TEST(AdView, CallToActionClosesTheInterstitialOnlyOnceItMayClose) {
    PlaySession s(41, Orvex::AdsMode::Normal, "cta-interstitial");
    ASSERT_TRUE(s.WaitForAim());
    s.TapAt(560, 1300);  // a saved board, which the restart behind the advert clears
    ASSERT_TRUE(s.RunUntil([] { return !Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE").empty(); }));
    ASSERT_TRUE(s.WaitForAim());
    ASSERT_TRUE(s.TapWhenReady("HUDView", "BtnSetting"));
    ASSERT_TRUE(s.TapWhenReady("SettingView", "BtnRestart"));
    ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen("AdInterstitial"); }));

    EXPECT_FALSE(TakesInput(s, "AdInterstitial", "Badge"));
    TapCentre(s, "AdInterstitial", "Badge");
    s.Frames(10);
    EXPECT_TRUE(s.ViewOpen("AdInterstitial")) << "the wait is not skipped";
    EXPECT_FALSE(Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE").empty());

    ASSERT_TRUE(s.TapWhenReady("AdInterstitial", "Badge"));
    ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("AdInterstitial"); }, 60));
    EXPECT_EQ(Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE"), "") << "restarted as after the close button";
    EXPECT_TRUE(s.WaitForAim());
}

TEST(AdView, CallToActionNeverCostsTheRewardAndPaysItOnceEarned) {
    PlaySession s(42, Orvex::AdsMode::Normal, "cta-rewarded");
    s.Lose();
    ASSERT_TRUE(s.RunUntil([] { return Orvex::GameApplication::Instance()->IsRewardedVideoReady(); }));
    ASSERT_TRUE(s.TapWhenReady("WinView", "BtnContinue"));
    ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen("AdRewarded"); }));

    EXPECT_FALSE(TakesInput(s, "AdRewarded", "Badge"));
    TapCentre(s, "AdRewarded", "Badge");
    s.Frames(10);
    EXPECT_TRUE(s.ViewOpen("AdRewarded")) << "a press during the video does not end it unrewarded";
    EXPECT_EQ(s.CountEvent("GAME_END_CONTINUE"), 0);

    ASSERT_TRUE(s.TapWhenReady("AdRewarded", "Badge", 60 * 7));
    ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("AdRewarded") && s.CountEvent("GAME_END_CONTINUE") == 1; }, 120));
    EXPECT_TRUE(s.WaitForAim());
    EXPECT_EQ(s.TopView("FOREGROUND"), "HUDView");
}
