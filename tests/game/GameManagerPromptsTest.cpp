/*
 * Covers actions of the game manager that happen once or only under a condition, such as ad setup,
 * the rating view, tracking consent and push registration, along with a few stored counters and
 * debug queries. A test creates the manager, often beside the services or view manager it works
 * with, sets its public fields and then calls it. Where an answer must outlast a run, Restart
 * replaces the world and keeps the store, and the pointers have to be fetched again.
 */
#include <gtest/gtest.h>

#include "engine/core/Registry.h"
#include "services/BasicEvent.h"
#include "storage/OfflineData.h"
#include "tests/game/GameManagerFixture.h"
#include "ui/RegisterUiComponents.h"
#include "ui/UIManager.h"

namespace {

TEST_F(GameManagerTest, SetupAdsIsRequestedOnce) {
    auto* services = MakeServices();
    auto* gm = MakeManager();
    gm->SetupAds();
    gm->SetupAds();
    gm->OnCheckSetupAds();
    EXPECT_TRUE(gm->iSCallSetup);
    EXPECT_EQ(services->SetupAdsRequests(), 1);
}

TEST_F(GameManagerTest, SetupAdsWaitsForAdvertsToBeWanted) {
    auto* services = MakeServices();
    auto* gm = MakeManager();
    gm->isShowAds = false;
    gm->SetupAds();
    gm->OnCheckSetupAds();
    EXPECT_EQ(services->SetupAdsRequests(), 0);
    // A refused call must not set the flag, or the call made after adverts are wanted would be
    // ignored.
    EXPECT_FALSE(gm->iSCallSetup);
    gm->isShowAds = true;
    gm->SetupAds();
    EXPECT_EQ(services->SetupAdsRequests(), 1);
}

TEST_F(GameManagerTest, SetupAdsWithoutServicesLeavesTheWayOpen) {
    auto* gm = MakeManager();
    gm->SetupAds();
    EXPECT_FALSE(gm->iSCallSetup);
    // The services arrive after the manager and are still found, so they are looked up at the time
    // of the call.
    auto* services = MakeServices();
    gm->SetupAds();
    EXPECT_EQ(services->SetupAdsRequests(), 1);
}

TEST_F(GameManagerTest, CheckSetupAdsNeedsALevelAboveTheConsentThreshold) {
    struct Case {
        int level, episode;
        int requests;
    };
    // With the threshold at 2, level 2 is not enough and level 3 is. The last row has a high
    // enough level but is held back by its episode.
    const Case cases[] = {{2, 0, 0}, {3, 0, 1}, {3, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " episode " << c.episode);
        // Each row needs a new manager, since the flag set by the second row would hide what the
        // third one does.
        Restart();
        auto* services = MakeServices();
        auto* gm = MakeManager();
        gm->attMinLevel = 2;
        gm->currentLevel = c.level;
        gm->currentEpisode = c.episode;
        gm->CheckSetupAds();
        EXPECT_EQ(services->SetupAdsRequests(), c.requests);
    }
}

class GameManagerRatingTest : public GameManagerTest {
protected:
    void SetUp() override {
        GameManagerTest::SetUp();
        RegisterUiComponents();
    }
    UIManager* MakeUi() { return world_->CreateNode("UIManager")->AddComponent<UIManager>(); }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) world_->RunFrame(0.02f);
    }
};

TEST_F(GameManagerRatingTest, RatingViewIsPushedOnceEver) {
    auto* ui = MakeUi();
    auto* gm = MakeManager();
    EXPECT_FALSE(gm->hasShowRatingGame);
    gm->CheckShowRating();
    RunFrames(5);
    gm->CheckShowRating();
    RunFrames(5);
    // Still one view, although the check ran twice.
    EXPECT_EQ(ui->ViewCount(UILayer::OVERLAY), 1u);
    EXPECT_TRUE(Orvex::OfflineData::GetBool("hasShowRate", false));

    Restart();
    ui = MakeUi();
    gm = MakeManager();
    // True before any check in this run, so the new manager took it from the store.
    EXPECT_TRUE(gm->hasShowRatingGame);
    gm->CheckShowRating();
    RunFrames(5);
    EXPECT_EQ(ui->ViewCount(UILayer::OVERLAY), 0u);
}

TEST_F(GameManagerRatingTest, RatingWithoutViewManagerStillRemembers) {
    auto* gm = MakeManager();
    gm->CheckShowRating();
    // The flag is set and saved even with no view manager to show anything, so the rating counts
    // as shown from then on.
    EXPECT_TRUE(gm->hasShowRatingGame);
    EXPECT_TRUE(Orvex::OfflineData::GetBool("hasShowRate", false));
}

TEST_F(GameManagerTest, ConsentCanTriggerOnlyBeforeAnyAnswer) {
    auto* services = MakeServices();
    auto* gm = MakeManager();
    EXPECT_TRUE(gm->CanTriggerATT());
    services->RequestAuthorizationTracking();
    EXPECT_FALSE(gm->CanTriggerATT());

    Restart();
    // Stored before the manager is made, so it is in place however early the manager reads it. The
    // services are new as well, which leaves this flag as the reason for the refusal below.
    Orvex::OfflineData::SetBool("hasShowAtt", true);
    MakeServices();
    gm = MakeManager();
    EXPECT_FALSE(gm->CanTriggerATT());
    EXPECT_FALSE(gm->isShowAtt());
    int called = 0;
    // With no prompt left to show, the callback runs at once. The second call passes none, and the
    // count staying at 1 shows that the first callback was not kept.
    gm->OnShowAtt([&] { ++called; });
    gm->OnShowAtt();
    EXPECT_EQ(called, 1);
}

TEST_F(GameManagerTest, BannerFollowsShowAndHide) {
    auto* gm = MakeManager();
    gm->ShowBanner();  // mediation not started: nothing
    EXPECT_FALSE(gm->isShowBanner);

    Orvex::AdMediation::SetInitialized(true);
    gm->ShowBanner();
    EXPECT_TRUE(gm->isShowBanner);
    EXPECT_TRUE(Orvex::AdMediation::IsBannerShown());
    gm->HideBanner();
    EXPECT_FALSE(gm->isShowBanner);
    EXPECT_FALSE(Orvex::AdMediation::IsBannerShown());
}

TEST_F(GameManagerTest, PushRegistrationRaisesItsEventOnce) {
    auto* event = world_->CreateNode("InitPush")->AddComponent<Orvex::BasicEvent>();
    int raised = 0;
    event->AddListener([&] { ++raised; });
    auto* gm = MakeManager();
    gm->InitPushMessagingEvent = event;
    gm->PushNotificationMinLevel = 15;
    gm->episodeIndexPos = 10;
    // The position and the played count are added: 10 + 4 = 14 is below the minimum of 15, while
    // 10 + 5 = 15 reaches it, so the minimum itself is enough.
    gm->numPlayedEpisode = 4;
    gm->RegisterPN();
    EXPECT_EQ(raised, 0);
    gm->numPlayedEpisode = 5;
    gm->RegisterPN();
    gm->RegisterPN();
    // The last call changes nothing, because the manager has already marked itself as registered.
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(gm->hasRegisteredPN);
}

TEST_F(GameManagerTest, RewardedVideoCountPerName) {
    auto* gm = MakeManager();
    EXPECT_EQ(gm->AddMoreRV("x"), 1);
    // The default of -1 tells a key that was never written apart from a stored count.
    EXPECT_EQ(engine::KeyValueStore::Default().GetInt("RVNUMBER_x", -1), 1);
    EXPECT_EQ(gm->AddMoreRV("x"), 2);
    EXPECT_EQ(gm->GetRVNumber("x"), 2);
    EXPECT_EQ(gm->GetRVNumber("y"), 0);

    EXPECT_FALSE(gm->IsUnlock("x"));
    gm->UnlockEsp("x");
    EXPECT_TRUE(gm->IsUnlock("x"));
    // The unlock is kept as the integer 1 under a key that ends in the episode's name.
    EXPECT_EQ(engine::KeyValueStore::Default().GetInt("ISUNLOCKEPISODE_x", 0), 1);
}

TEST_F(GameManagerTest, TimeCommingSoonFallsBackToAWeek) {
    struct Case {
        int32_t written, read;
    };
    // 604800 is 7 days of 86400 seconds. Zero and negative values fall back to it, and 1 is the
    // smallest value kept as written.
    const Case cases[] = {{-5, 604800}, {0, 604800}, {1, 1}, {3600, 3600}};
    auto* gm = MakeManager();
    for (const Case& c : cases) {
        gm->SetTimeCommingSoon(c.written);
        EXPECT_EQ(gm->TimeCommingSoon(), c.read) << "written " << c.written;
    }
    gm->TimeComing = -1;  // set around the property
    EXPECT_EQ(gm->TimeCommingSoon(), 604800);
    // Reading through the property also repairs the field itself.
    EXPECT_EQ(gm->TimeComing, 604800);
}

TEST_F(GameManagerTest, DebugQueriesFollowTheTestEpisode) {
    auto* gm = MakeManager();
    EXPECT_FALSE(gm->IsAtTestEpisode());
    EXPECT_EQ(gm->GetEpisodeIndex(), 0);
    gm->testEpisodeName = std::string(1, 't');
    EXPECT_TRUE(gm->IsAtTestEpisode());
    EXPECT_EQ(gm->GetEpisodeIndex(), 0);  // debug mode not armed
    gm->isDebugMode = true;
    // The test episode is reported as -1 only when its name is set and debug mode is on.
    EXPECT_EQ(gm->GetEpisodeIndex(), -1);
}

TEST_F(GameManagerTest, OneManagerSurvivesSceneChanges) {
    auto* first = MakeManager();
    world_->CreateNode("Another")->AddComponent<GameManager>();
    // Gives the second manager a frame to settle; the first must still be the shared instance
    // afterwards.
    world_->RunFrame(0.02f);
    EXPECT_EQ(GameManager::Instance(), first);
    EXPECT_EQ(first->gameMode, GameManager::GameMode::PROGRESS);
}

}  // namespace
