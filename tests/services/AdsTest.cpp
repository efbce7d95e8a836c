/*
 * Plays adverts through the application service in a simulated world and records how each one is
 * answered. Start fixes the adverts mode and builds the world's parts, SetupAds begins loading,
 * and RunFor passes time in frames of 0.02 s, while callbacks collect closings and rewards. With a
 * view manager an advert opens a view that the tests wait on, close or destroy; without one the
 * answer comes inside the call. The mode and the mediation flag are static, so each test hands
 * them back reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/Label.h"
#include "engine/ui/UIEventSystem.h"
#include "services/AdMediation.h"
#include "services/GameApplication.h"
#include "services/RegisterServicesComponents.h"
#include "services/ads/AdView.h"
#include "tests/services/ServicesTestSupport.h"
#include "tests/support/TapNode.h"
#include "localization/Localization.h"
#include "ui/RegisterUiComponents.h"
#include "ui/UIManager.h"

using Orvex::AdsMode;
using Orvex::AdView;
using Orvex::GameApplication;

namespace {

class AdsTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        RegisterUiComponents();
        // If the packaged table cannot be loaded, an empty one takes its place, so set-up never
        // reads an empty optional.
        Localization::contents = TextTable::LoadPackaged("EN").value_or(TextTable{});
        Orvex::RegisterServicesComponents();
    }
    void TearDown() override {
        ServicesTest::TearDown();
        // These two outlive the world; left as they were, they would change the outcome of
        // whichever test runs next.
        GameApplication::SetAdsMode(AdsMode::Normal);
        Orvex::AdMediation::SetInitialized(false);
    }
    // The mode is set and the view manager created before the service exists, then one frame runs
    // so the service has been through an update before the test uses it. Only a start with the
    // view manager sets events_, which PressClose needs.
    GameApplication* Start(AdsMode mode, bool withViewManager) {
        GameApplication::SetAdsMode(mode);
        if (withViewManager) {
            world_->Instantiate(world_->LoadTemplate("UI/UIManager").get());
            EXPECT_NE(UIManager::Instance(), nullptr);
            events_ = world_->CreateNode("EventSystem")->AddComponent<engine::ui::UIEventSystem>();
        }
        auto* app = Make<GameApplication>("Services");
        world_->RunFrame(0.02f);
        return app;
    }
    void RunFor(float seconds) {
        // Rounds to the nearest frame because the float quotient can fall just under a whole
        // number: 1.6 s must give 80 frames, and truncation could give 79.
        for (int i = 0, n = int(std::lround(seconds / 0.02f)); i < n; ++i) world_->RunFrame(0.02f);
    }
    // A finger's taps on the centre of the close button's laid-out rectangle, within one frame.
    void PressClose(AdView* view, int times = 1) {
        // A failed assertion leaves only this helper, so the calling test carries on after it.
        ASSERT_TRUE(view->btnClose);
        ASSERT_NE(events_, nullptr);
        pd::test::TapNode(*world_, *events_, view->btnClose.Get(), times);
    }
    engine::ui::UIEventSystem* events_ = nullptr;
};

TEST_F(AdsTest, InstantAndOffAnswerAtOnceAndExactlyOnce) {
    struct Case {
        AdsMode mode;
        bool withViewManager;
        bool rewarded;  // also whether a video is ready
    };
    const Case cases[] = {
        {AdsMode::Instant, true, true},
        {AdsMode::Instant, false, true},
        {AdsMode::Off, true, false},
        {AdsMode::Off, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Orvex::AdsModeName(c.mode)) + (c.withViewManager ? " with" : " without") +
                     " view manager");
        // A new world for each case, so no service or open advert carries over from the one
        // before.
        world_ = std::make_unique<engine::World>();
        auto* app = Start(c.mode, c.withViewManager);
        app->SetupAds();
        int closed = 0;
        std::vector<bool> rewards;
        app->ShowInterstitial([&] { ++closed; });
        app->ShowRewardedVideo([&](bool earned) { rewards.push_back(earned); });
        // No frame has run since the two calls, so both callbacks must have been called from
        // inside them.
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(rewards, std::vector<bool>{c.rewarded});
        // Another 300 frames give a delayed second answer the time to show up.
        RunFor(6.0f);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(rewards.size(), 1u);
        EXPECT_EQ(app->IsRewardedVideoReady(), c.rewarded);
        EXPECT_EQ(app->CurrentAdvert(), nullptr);
    }
}

TEST_F(AdsTest, NormalWithoutViewManagerClosesAtOnceUnrewarded) {
    auto* app = Start(AdsMode::Normal, false);
    app->SetupAds();
    RunFor(2.0f);
    ASSERT_TRUE(app->IsRewardedVideoReady());
    // Drops the lines from start-up, so the two warnings counted below come from the two adverts
    // that could not be shown.
    lines_.clear();
    int closed = 0;
    std::vector<bool> rewards;
    app->ShowInterstitial([&] { ++closed; });
    app->ShowRewardedVideo([&](bool earned) { rewards.push_back(earned); });
    EXPECT_EQ(closed, 1);
    // A video was ready, yet with nowhere to show it the player earns nothing.
    EXPECT_EQ(rewards, std::vector<bool>{false});
    EXPECT_EQ(CountLines(engine::log::Level::Warning, "[Orvex]"), 2);
}

TEST_F(AdsTest, InterstitialClosesOnlyAfterItsDelayInRealTime) {
    auto* app = Start(AdsMode::Normal, true);
    app->SetupAds();
    RunFor(1.6f);
    ASSERT_TRUE(app->IsRewardedVideoReady());
    int closed = 0;
    app->ShowInterstitial([&] { ++closed; });
    AdView* view = app->CurrentAdvert();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->rewarded);
    world_->GetTime().timeScale = 0;  // a paused game must not hold the advert open

    // A second advert while this one is up is answered at once.
    std::vector<bool> rewards;
    app->ShowRewardedVideo([&](bool earned) { rewards.push_back(earned); });
    EXPECT_EQ(rewards, std::vector<bool>{false});
    EXPECT_TRUE(app->IsRewardedVideoReady());  // still there for later

    // The delay has to end between 1.8 s and 2.2 s after opening: 90 frames here leave the button
    // hidden, and 20 more below bring it up. The margin keeps the test from hanging on one exact
    // frame.
    RunFor(1.8f);
    EXPECT_FALSE(view->btnClose->ActiveSelf());
    view->OnCloseAd();  // too early: ignored
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(view->txtCountdown->GetNode()->ActiveSelf());

    RunFor(0.4f);
    EXPECT_TRUE(view->btnClose->ActiveSelf());
    EXPECT_FALSE(view->txtCountdown->GetNode()->ActiveSelf());
    PressClose(view, 2);  // a second press in the same frame
    EXPECT_EQ(closed, 1);
    // Lets the closing finish. From here only the service is asked, since the view may no longer
    // exist.
    RunFor(0.2f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(app->CurrentAdvert(), nullptr);
}

TEST_F(AdsTest, RewardedPaysOnlyWhenWatchedToTheEnd) {
    enum class End { CloseEarly, CloseAfterEnd, TakenAway };
    struct Case {
        const char* name;
        End end;
        // Total seconds watched before the advert ends, counting the 0.5 s used for the countdown
        // check.
        float watch;
        bool earned;
    };
    const Case cases[] = {
        {"closed early", End::CloseEarly, 1.0f, false},
        {"closed after the end", End::CloseAfterEnd, 5.2f, true},
        {"taken away", End::TakenAway, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_ = std::make_unique<engine::World>();
        auto* app = Start(AdsMode::Normal, true);
        int loaded = 0;
        app->RegisterRewardedLoadedCallback([&] { ++loaded; });
        app->SetupAds();
        RunFor(1.2f);
        // Brackets the loading time: not ready after 1.2 s, ready after 1.6 s, with the loaded
        // callback called once.
        EXPECT_FALSE(app->IsRewardedVideoReady());
        RunFor(0.4f);
        ASSERT_TRUE(app->IsRewardedVideoReady());
        EXPECT_EQ(loaded, 1);

        std::vector<bool> rewards;
        app->ShowRewardedVideo([&](bool earned) { rewards.push_back(earned); });
        AdView* view = app->CurrentAdvert();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->rewarded);
        // Showing a video uses it up, so none is ready until the next has loaded.
        EXPECT_FALSE(app->IsRewardedVideoReady());
        EXPECT_TRUE(view->btnClose->ActiveSelf());  // the player may give up at any time
        RunFor(0.5f);
        // After 0.5 s the text still shows 5, so a part of a second left counts as a whole one.
        EXPECT_EQ(view->txtCountdown->Text(), "Reward in 5");
        // For the case watched to the end this is 5.2 - 0.5 = 4.7 s, or 235 frames.
        RunFor(c.watch - 0.5f);
        // Even a reward already earned is not handed over while the advert is still open.
        EXPECT_TRUE(rewards.empty());
        EXPECT_EQ(view->objEarned->ActiveSelf(), c.earned);
        if (c.earned) {
            EXPECT_FALSE(view->txtCountdown->GetNode()->ActiveSelf());
        }

        if (c.end == End::TakenAway) {
            // Removes the view without its close button; the caller must still get its answer, or
            // it would wait forever.
            world_->Destroy(view->GetNode());
        } else {
            PressClose(view);
        }
        RunFor(0.2f);
        EXPECT_EQ(rewards, std::vector<bool>{c.earned});
        EXPECT_EQ(app->CurrentAdvert(), nullptr);

        // The next video loads after the one shown.
        RunFor(1.6f);
        EXPECT_TRUE(app->IsRewardedVideoReady());
        EXPECT_EQ(loaded, 2);
        EXPECT_EQ(rewards.size(), 1u);
    }
}

TEST_F(AdsTest, BannerStripFollowsTheMediationUntilAdvertsAreOff) {
    auto* app = Start(AdsMode::Normal, true);
    app->ShowBanner();  // mediation not started yet
    // The strip is compared after a frame each time, because it follows the mediation's state in
    // the update and not inside the call.
    world_->RunFrame(0.02f);
    EXPECT_EQ(app->BannerStrip(), nullptr);

    app->SetupAds();
    EXPECT_TRUE(Orvex::AdMediation::IsInitialized());
    app->ShowBanner();
    world_->RunFrame(0.02f);
    ASSERT_NE(app->BannerStrip(), nullptr);
    Orvex::AdMediation::HideBanner();
    world_->RunFrame(0.02f);
    EXPECT_EQ(app->BannerStrip(), nullptr);
    Orvex::AdMediation::ShowBanner();  // the game may go through the mediation directly
    world_->RunFrame(0.02f);
    EXPECT_NE(app->BannerStrip(), nullptr);

    app->TurnOffAds();
    world_->RunFrame(0.02f);
    EXPECT_EQ(app->BannerStrip(), nullptr);
    EXPECT_EQ(app->GetAdsMode(), AdsMode::Off);
    int closed = 0;
    // Turning adverts off also changes how later requests are answered: this one closes inside the
    // call, with no view opened.
    app->ShowInterstitial([&] { ++closed; });
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(app->IsRewardedVideoReady());
    world_.reset();
    EXPECT_FALSE(Orvex::AdMediation::IsInitialized());  // went with the services
}

}  // namespace
