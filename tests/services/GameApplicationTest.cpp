/*
 * Tests the application service from its settings to its shutdown: where the address and token
 * come from, how the packaged configuration reaches listeners, and what adverts and tracking
 * answer before any set-up. Settings files and environment variables are put in place before the
 * service that should read them is made. Answers given inside a call are checked straight away,
 * while the configuration event needs frames to be run first. Captured log lines show what was
 * reported, and are cleared where a count must cover one step only.
 */
#include <gtest/gtest.h>

#include "boot/GameConfig.h"
#include "engine/web/Codec.h"
#include "services/AdMediation.h"
#include "services/BuildInfo.h"
#include "services/GameApplication.h"
#include "services/Utils.h"
#include "tests/services/ServicesTestSupport.h"

using Orvex::AuthorizationTrackingStatus;
using Orvex::GameApplication;
using Orvex::ServicesSettings;

namespace {

class GameApplicationTest : public ServicesTest {};

TEST_F(GameApplicationTest, TokenNeverReachesTheLog) {
    // An unusual string, so a log line that contains it can only have got it from the setting.
    const std::string token = "tok-9f3c1a77e2";
    setenv("PLUMDROP_SERVICES_TOKEN", token.c_str(), 1);
    setenv("PLUMDROP_API_URL", "https://api.example.test/v1/", 1);
    auto* app = Make<GameApplication>("Services");
    app->Load({});
    app->SetupAds();
    app->ShowBanner();
    app->ShowInterstitial([] {});
    app->ShowRewardedVideo([](bool) {});
    app->RequestAuthorizationTracking();
    (void)app->GetGameInfo();
    for (int i = 0; i < 3; ++i) world_->RunFrame(0.02f);
    // Proves that the token was really loaded; otherwise the search below would pass with nothing
    // to find.
    EXPECT_EQ(app->ServicesToken(), token);
    // Destroys the service before the log is searched, so lines written during shutdown are
    // covered too.
    world_.reset();

    EXPECT_FALSE(AnyLineContains(token));
    EXPECT_TRUE(AnyLineContains("token set"));  // it says that there is one
}

TEST_F(GameApplicationTest, TokenAndAddressComeFromSettingsThenEnvironment) {
    WriteAsset("Settings/services.json",
               R"({"apiBaseUrl": "https://file.test/", "servicesToken": "from-file", "applicationId": "org.file.game"})");
    auto settings = ServicesSettings::Load();
    EXPECT_EQ(settings.apiBaseUrl, "https://file.test/");
    EXPECT_EQ(settings.servicesToken, "from-file");
    EXPECT_EQ(settings.applicationId, "org.file.game");

    // Each variable overrides the same field of the file, which is still in place, and a new Load
    // is needed to see the change.
    setenv("PLUMDROP_API_URL", "https://env.test/", 1);
    setenv("PLUMDROP_SERVICES_TOKEN", "from-env", 1);
    setenv("PLUMDROP_APPLICATION_ID", "org.env.game", 1);
    settings = ServicesSettings::Load();
    EXPECT_EQ(settings.apiBaseUrl, "https://env.test/");
    EXPECT_EQ(settings.servicesToken, "from-env");
    EXPECT_EQ(settings.applicationId, "org.env.game");
}

TEST_F(GameApplicationTest, BadSettingsGiveDefaultsAndOneLine) {
    struct Case {
        const char* name;
        // No value means there was no file, which is only a warning; text that is present but
        // unusable is an error.
        std::optional<std::string> text;
        engine::log::Level level;
    };
    const Case cases[] = {
        {"missing", std::nullopt, engine::log::Level::Warning},
        {"not json", std::string("{apiBaseUrl: "), engine::log::Level::Error},
        {"not an object", std::string("[1, 2]"), engine::log::Level::Error},
        {"wrong kinds", std::string(R"({"apiBaseUrl": 5, "servicesToken": ["x"]})"), engine::log::Level::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        // The view points into the case's own string, which outlives the call.
        auto s = ServicesSettings::Parse(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt, "test.json");
        EXPECT_EQ(s.apiBaseUrl, "");
        EXPECT_EQ(s.servicesToken, "");
        EXPECT_EQ(s.applicationId, Orvex::kApplicationId);
        // At least one line and not exactly one, because the last case has two fields of the wrong
        // kind.
        EXPECT_GE(CountLines(c.level, "[Orvex]"), 1);
    }
}

TEST_F(GameApplicationTest, ShippedSettingsFileParses) {
    auto text = engine::paths::ReadAssetText(ServicesSettings::kFile);
    ASSERT_TRUE(text.has_value());
    // Only lines written by Parse should count, not those from set-up or from reading the file.
    lines_.clear();
    auto s = ServicesSettings::Parse(*text, ServicesSettings::kFile);
    EXPECT_EQ(CountLines(engine::log::Level::Error, "[Orvex]"), 0);
    EXPECT_EQ(s.servicesToken, "") << "no token may be packaged with the game";
}

TEST_F(GameApplicationTest, GameInfoCarriesTheAddressAsBase64) {
    // Given without a closing slash on purpose: the service adds it, so .../v1 comes back as
    // .../v1/ once decoded.
    setenv("PLUMDROP_API_URL", "https://api.example.test/v1", 1);
    auto* app = Make<GameApplication>("Services");
    auto info = app->GetGameInfo();
    EXPECT_EQ(Orvex::Utils::DecodeBase64(info.apiURL), "https://api.example.test/v1/");
    EXPECT_EQ(info.apiURL, engine::Base64Encode("https://api.example.test/v1/"));
    EXPECT_EQ(info.buildNumber, Orvex::BuildNumber());
    EXPECT_EQ(info.buildVersion, Orvex::BuildVersion());
}

TEST_F(GameApplicationTest, GameInfoWithoutAddressHasEmptyUrl) {
    WriteAsset("Settings/services.json", R"({"apiBaseUrl": ""})");
    auto* app = Make<GameApplication>("Services");
    // An empty address must stay empty; adding the slash first would give the encoded form of "/"
    // and look like a real address.
    EXPECT_EQ(app->GetGameInfo().apiURL, "");
}

TEST_F(GameApplicationTest, LoadIsImmediateAndCountsAdvertSetUp) {
    auto* app = Make<GameApplication>("Services");
    EXPECT_FALSE(app->HasLoaded());
    Orvex::GameApplicationLoadingConfig config;
    // With this off, Load finishes without asking for adverts, so the count stays 0 until the
    // explicit call makes it 1.
    config.SetupAdsAtStart = false;
    app->Load(config);
    EXPECT_TRUE(app->HasLoaded());
    EXPECT_EQ(app->SetupAdsRequests(), 0);
    app->SetupAds();
    EXPECT_EQ(app->SetupAdsRequests(), 1);
}

TEST_F(GameApplicationTest, PackagedConfigurationReachesALateListener) {
    WriteAsset("Config/data.bin", R"({"cfgId": "packaged", "showAds": false})");
    auto* app = Make<GameApplication>("Services");
    app->Load({});
    // The configuration is ready before anyone subscribes, so the service has to hold it back
    // instead of raising it to nobody.
    for (int i = 0; i < 4; ++i) world_->RunFrame(0.02f);  // nobody listens yet: kept

    std::vector<std::string> got;
    app->OnGameConfigLoaded.Subscribe([&](const std::string& text) { got.push_back(text); });
    world_->RunFrame(0.02f);
    // The second frame would expose a repeated raise; the listener must get the text exactly once.
    world_->RunFrame(0.02f);
    ASSERT_EQ(got.size(), 1u);
    const auto config = Orvex::GameConfig::FromJson(got[0], "raised");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->cfgId, "packaged");
    EXPECT_FALSE(config->showAds);
    EXPECT_EQ(config->attMinLevel, 5);  // absent keys keep the record's defaults
}

TEST_F(GameApplicationTest, NoOrBrokenPackagedConfigurationRaisesTheDefaults) {
    engine::paths::SetAssetRoots({(dir_ / "assets").string()});  // only this test's files
    // The cast gives both list entries the type const char*, without which the list's type could
    // not be deduced. The absent case has to come first, because the other one writes a file that
    // stays in the test's folder.
    for (const char* text : {static_cast<const char*>(nullptr), "not { json"}) {
        SCOPED_TRACE(text ? text : "absent");
        world_ = std::make_unique<engine::World>();
        if (text) WriteAsset("Config/data.bin", text);
        auto* app = Make<GameApplication>("Services");
        std::vector<std::string> got;
        // Subscribed before Load, unlike the late listener above, so both orders are covered.
        app->OnGameConfigLoaded.Subscribe([&](const std::string& t) { got.push_back(t); });
        lines_.clear();
        app->Load({});
        for (int i = 0; i < 4; ++i) world_->RunFrame(0.02f);
        EXPECT_TRUE(app->HasLoaded());
        ASSERT_EQ(got.size(), 1u);
        // FromJson gives an optional, and an empty one never equals a configuration, so this also
        // proves that the raised text parses.
        EXPECT_EQ(Orvex::GameConfig::FromJson(got[0], "raised"), Orvex::GameConfig{});
        EXPECT_EQ(CountLines(engine::log::Level::Error, "[RemoteConfig]"), 1);
        EXPECT_FALSE(Orvex::Utils::IsSaveFileExist("save.bin"));  // nothing to keep
    }
}

TEST_F(GameApplicationTest, AdvertsAnswerAtOnceWithoutReward) {
    auto* app = Make<GameApplication>("Services");
    int closed = 0;
    app->ShowInterstitial([&] { ++closed; });
    EXPECT_EQ(closed, 1);

    std::vector<bool> rewards;
    int closedRv = 0;
    app->ShowRewardedVideo([&](bool earned) { rewards.push_back(earned); }, [&] { ++closedRv; });
    EXPECT_EQ(rewards, std::vector<bool>{false});
    // No advert was opened, so the closing callback stays silent and only the reward callback
    // answers.
    EXPECT_EQ(closedRv, 0);
    EXPECT_FALSE(app->IsRewardedVideoReady());

    auto a = app->RegisterRewardedLoadedCallback([] {});
    app->RegisterRewardedLoadedCallback([] {});
    EXPECT_EQ(app->RewardedLoadedCallbackCount(), 2u);
    // The token removes just its own registration; the second callback stays.
    app->UnregisterRewardedLoadedCallback(a);
    EXPECT_EQ(app->RewardedLoadedCallbackCount(), 1u);
}

TEST_F(GameApplicationTest, TurnOffAdsKeepsTheBannerAway) {
    // With the mediation started a banner could be shown, so its absence below is due to
    // TurnOffAds alone.
    Orvex::AdMediation::SetInitialized(true);
    auto* app = Make<GameApplication>("Services");
    app->TurnOffAds();
    app->ShowBanner();
    EXPECT_FALSE(Orvex::AdMediation::IsBannerShown());
    Orvex::AdMediation::SetInitialized(false);
}

TEST_F(GameApplicationTest, TrackingIsDeniedOnceRequested) {
    auto* app = Make<GameApplication>("Services");
    EXPECT_EQ(app->GetAuthorizationTrackingStatus(), AuthorizationTrackingStatus::NOT_DETERMINED);
    app->RequestAuthorizationTracking();
    EXPECT_EQ(app->GetAuthorizationTrackingStatus(), AuthorizationTrackingStatus::DENIED);
    // Pins the number as well as the name, so reordering the enum would fail here.
    EXPECT_EQ(static_cast<int>(AuthorizationTrackingStatus::AUTHORIZED), 3);
}

TEST_F(GameApplicationTest, SecondInstanceRemovesItself) {
    auto* first = Make<GameApplication>("Services");
    Make<GameApplication>("Services 2");
    // Gives the second instance a frame to remove itself; the first must still be the one
    // returned.
    world_->RunFrame(0.02f);
    EXPECT_EQ(GameApplication::Instance(), first);
}

}  // namespace
