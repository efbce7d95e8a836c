// The start-up the executable runs, in-process and headless: the boot scene, the splash, the
// configuration from the offline copy or the publisher API, the version check, then the board.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "audio/AudioPlayer.h"
#include "boot/BootExt.h"
#include "boot/GameSession.h"
#include "boot/NewVersionChecker.h"
#include "boot/RegisterAllComponents.h"
#include "boot/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "services/BuildInfo.h"
#include "services/GameApplication.h"
#include "services/LinkOpener.h"
#include "services/Utils.h"
#include "services/ads/AdsMode.h"
#include "storage/OfflineData.h"
#include "tests/boot/LoopbackServer.h"
#include "tests/e2e/PlaySession.h"
#include "ui/SplashScreen.h"
#include "ui/UIManager.h"
#include "ui/UpdateView.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/TempPath.h"

namespace fs = std::filesystem;
using Orvex::OfflineData;
using Orvex::Utils;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = (boot::RegisterAllComponents(), true);
        (void)registered;
        dir_ = pd::test::TempPath("plumdrop-boot");
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "assets");
        engine::paths::SetAssetRoots({(dir_ / "assets").string(), PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
        boot::OpenDataFolder((dir_ / "data").string());
        Orvex::GameApplication::SetAdsMode(Orvex::AdsMode::Instant);
        Orvex::SDK::RemoteConfig::Instance().Reset();
        unsetenv("PLUMDROP_API_URL");
        engine::Random::Global().Seed(3);
        sink_ = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
                if (level != engine::log::Level::Info)
                    static_cast<BootTest*>(user)->problems_.push_back(std::string(tag) + " " + std::string(message));
            },
            this);
    }
    void TearDown() override {
        session_.reset();
        engine::log::RemoveSink(sink_);
        unsetenv("PLUMDROP_API_URL");
        Orvex::GameApplication::SetAdsMode(Orvex::AdsMode::Normal);
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void Start() { session_ = std::make_unique<boot::GameSession>(); }
    void Restart() {
        session_.reset();
        Orvex::SDK::RemoteConfig::Instance().Reset();
        Start();
    }
    // Frames until `done`; `paced` lets the web thread get its answers in between frames.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 60 * 30, bool paced = false) {
        for (int f = 0; f < maxFrames; ++f) {
            if (done()) return true;
            session_->World().RunFrame(kFrame);
            if (paced) AwaitWeb();
        }
        return done();
    }
    // Simulated time must not outrun a loaded machine's web thread (the boot gives up on the
    // configuration after 10 simulated seconds): while a request is out, each frame waits up to
    // 20 ms of wall time for it.
    static void AwaitWeb() {
        const auto busy = [] {
            const NewVersionChecker* checker = NewVersionChecker::Instance();
            return Orvex::SDK::RemoteConfig::Instance().isRequestingConfig || (checker && checker->IsChecking());
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        do std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (busy() && std::chrono::steady_clock::now() < until);
    }
    static bool BoardReady() {
        const Plumdrop::Level* l = Plumdrop::Level::FromHost();
        return l && l->CanLaunch();
    }
    // On screen, showing or shown.
    SplashScreen* Splash() const { return session_->World().FindObjectOfType<SplashScreen>(); }
    void WriteAsset(const std::string& relative, const std::string& text) {
        fs::create_directories((dir_ / "assets" / relative).parent_path());
        ASSERT_TRUE(engine::paths::WriteFileAtomic((dir_ / "assets" / relative).string(), text));
    }

    fs::path dir_;
    std::unique_ptr<boot::GameSession> session_;
    std::vector<std::string> problems_;
    int sink_ = 0;
};

TEST_F(BootTest, FreshStartShowsTheSplashThenTheBoardWithThePackagedConfiguration) {
    Start();
    engine::World& world = session_->World();
    // The splash comes up over everything, fades its logo in for a second, and is gone before the
    // board takes a launch.
    ASSERT_TRUE(RunUntil([this] { return Splash() != nullptr; }, 120));
    EXPECT_LT(world.GetTime().frameCount, 15u);
    const double splashAt = world.GetTime().time;
    EXPECT_EQ(world.SceneByName("Boot"), nullptr);  // unloaded once the main scene was up
    ASSERT_TRUE(RunUntil([] { return UIManager::Instance()->IsReady(); }, 120));
    EXPECT_NEAR(world.GetTime().time - splashAt, 1.0, 0.05);
    // The brand plays from 0.1 s; the hide waits for its end, then fades for a second.
    SplashScreen* splash = Splash();
    ASSERT_NE(splash, nullptr);
    AudioPlayer* brand = splash->sonicBrand.Get();
    ASSERT_NE(brand, nullptr);
    const double brandEnds = splashAt + 0.1 + brand->Clip().Seconds();
    EXPECT_GT(brand->Clip().Seconds(), 0.5);
    ASSERT_TRUE(RunUntil([this] { return Splash() == nullptr; }));
    const double splashGone = world.GetTime().time;
    EXPECT_GE(splashGone, brandEnds + 1.0 - 0.05);
    EXPECT_LT(splashGone, brandEnds + 1.5);
    EXPECT_FALSE(BoardReady());
    ASSERT_TRUE(RunUntil(BoardReady));
    const double boardAt = world.GetTime().time;
    EXPECT_LT(boardAt - splashAt, 5.0);

    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->attMinLevel, 5);
    EXPECT_EQ(gm->RatingMinLevel, 10);
    EXPECT_EQ(gm->PushNotificationMinLevel, 15);
    EXPECT_FLOAT_EQ(gm->TimeShowingOffer, 20.0f);
    EXPECT_FLOAT_EQ(gm->DelayTimeChain, 1.2f);
    EXPECT_EQ(gm->debugCode, "pd");
    EXPECT_EQ(Orvex::GameApplication::Instance()->DebugCode(), "pd");

    BootExt* boot = BootExt::Instance();
    ASSERT_NE(boot, nullptr);
    EXPECT_TRUE(RunUntil([boot] { return boot->HasHandedOver(); }, 60));
    EXPECT_TRUE(boot->isGetConfigData);
    EXPECT_FALSE(boot->LoadedOffline());  // the services delivered it
    EXPECT_EQ(boot->LoadingViewsShown(), 1);
    EXPECT_EQ(OfflineData::GetString("BUILD_NUMBER", ""), Orvex::BuildNumber());
    EXPECT_TRUE(Utils::IsSaveFileExist("save.bin"));
    // Without an API address nobody asks the store.
    EXPECT_FALSE(NewVersionChecker::Instance()->IsChecking());
    for (const auto& p : problems_) ADD_FAILURE() << "unexpected log line: " << p;
}

TEST_F(BootTest, SameBuildReadsItsKeptCopyAndANewBuildTakesThePackagedOneOnce) {
    Start();
    ASSERT_TRUE(RunUntil(BoardReady));
    // The kept copy as a later download would have left it.
    ASSERT_TRUE(Utils::SaveFile("save.bin", R"({"cfgId": "kept", "attMinLevel": 8, "reviewLevel": 12})"));

    Restart();
    ASSERT_TRUE(RunUntil(BoardReady));
    EXPECT_EQ(GameManager::Instance()->attMinLevel, 8);
    EXPECT_EQ(GameManager::Instance()->RatingMinLevel, 12);

    OfflineData::SetString("BUILD_NUMBER", "1");  // the game was updated since
    Restart();
    ASSERT_TRUE(RunUntil(BoardReady));
    EXPECT_EQ(GameManager::Instance()->attMinLevel, 5);
    EXPECT_EQ(OfflineData::GetString("BUILD_NUMBER", ""), Orvex::BuildNumber());
    const auto kept = Orvex::GameConfig::FromJson(*Utils::LoadFile("save.bin"), "save.bin");
    EXPECT_EQ(kept->cfgId, "packaged");
}

TEST_F(BootTest, DamagedKeptCopyIsReplacedAndTheGamePlays) {
    ASSERT_TRUE(Utils::SaveFile("save.bin", std::string("\x00\xff{garbage", 10)));
    OfflineData::SetString("BUILD_NUMBER", Orvex::BuildNumber());
    Start();
    ASSERT_TRUE(RunUntil(BoardReady));
    EXPECT_EQ(GameManager::Instance()->attMinLevel, 5);
    EXPECT_EQ(Orvex::GameConfig::FromJson(*Utils::LoadFile("save.bin"), "save.bin")->cfgId, "packaged");
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find("[Orvex]"), std::string::npos) << problems_[0];
}

TEST_F(BootTest, ConfigurationAppliedFollowsEachPathsOwnRules) {
    // Adverts off in the configuration: the manager's set-up check still runs first, on its own value.
    WriteAsset("Config/data.bin", R"({"cfgId": "no-ads", "showAds": false, "DelayTimeChain": 2.5})");
    Start();
    ASSERT_TRUE(RunUntil(BoardReady));
    GameManager* gm = GameManager::Instance();
    EXPECT_FALSE(gm->isShowAds);
    EXPECT_TRUE(gm->iSCallSetup);
    EXPECT_FLOAT_EQ(gm->DelayTimeChain, 1.2f);  // came from the services: the chain delay is not theirs

    BootExt* boot = BootExt::Instance();
    boot->OnGameConfigLoaded(R"({"attMinLevel": 3, "DelayTimeChain": 9})");
    EXPECT_EQ(gm->attMinLevel, 3);
    EXPECT_FLOAT_EQ(gm->DelayTimeChain, 1.2f);
    Orvex::GameConfig offline;
    offline.DelayTimeChain = 0.4f;
    boot->LoadGameConfigOffline(offline);
    EXPECT_FLOAT_EQ(gm->DelayTimeChain, 0.4f);
    EXPECT_EQ(gm->attMinLevel, 5);
    // Text that is no configuration changes nothing.
    boot->OnGameConfigLoaded("{ broken");
    EXPECT_EQ(gm->attMinLevel, 5);
}

// The publisher API names a configuration to download; the store has a newer build, so the update
// view comes up once, and its button, tapped, opens the store through the link opener.
TEST_F(BootTest, OnlineConfigurationAndNewVersionCheckAgainstTheApi) {
    LoopbackServer server;
    std::atomic<int> buildChecks{0};
    std::string checkBody;
    server.http.Post("/rc/config", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(nlohmann::json{{"message", server.Base() + "cfg/live.json"}}.dump(), "application/json");
    });
    server.http.Get("/cfg/live.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"cfgId": "live", "attMinLevel": 7, "reviewLevel": 11})", "application/json");
    });
    server.http.Post("/rc/build", [&](const httplib::Request& req, httplib::Response& res) {
        ++buildChecks;
        checkBody = req.body;
        res.set_content(R"({"message": "999999"})", "application/json");
    });
    server.Start();
    setenv("PLUMDROP_API_URL", server.Base().c_str(), 1);
    std::vector<std::vector<std::string>> opened;
    Orvex::LinkOpener::SetLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    });
    pdtest::PlaySession s(5, Orvex::AdsMode::Instant, "boot-online");
    auto paced = [&](const std::function<bool()>& done) {
        for (int f = 0; f < 60 * 30 && !done(); ++f) {
            s.Frame();
            AwaitWeb();
        }
        return done();
    };
    ASSERT_TRUE(paced([] { return BoardReady(); }));
    EXPECT_EQ(GameManager::Instance()->attMinLevel, 7);
    EXPECT_EQ(GameManager::Instance()->RatingMinLevel, 11);
    EXPECT_EQ(OfflineData::GetString("ConfigURL", ""), server.Base() + "cfg/live.json");
    EXPECT_FALSE(BootExt::Instance()->LoadedOffline());

    ASSERT_TRUE(paced([&] { return s.ViewOpen("UpdateView") && UIManager::Instance()->IsReady(); }));
    EXPECT_TRUE(NewVersionChecker::Instance()->HasNewVersionOnStore());
    EXPECT_EQ(nlohmann::json::parse(checkBody)["platform"], "android");
    ASSERT_TRUE(s.Tap("UpdateView", "BtnOk"));
    s.Frames(5);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", "https://play.google.com/store/apps/details?id=com.plumdrop.game"}));
    // Once a run: a later check neither asks again nor pushes a second view.
    NewVersionChecker::Instance()->StartCheckingNewVersion();
    int frames = 0;
    paced([&] { return ++frames > 60; });
    EXPECT_EQ(buildChecks, 1);
    EXPECT_EQ(UIManager::Instance()->ViewCount(UILayer::OVERLAY), 1u);
    Orvex::LinkOpener::SetLauncher({});
    s.Close();
}

// Services that never finish loading: the loading view after a second, the offline copy after five,
// and the game starts; the late answer is applied over it when it comes.
TEST_F(BootTest, SilentApiLeavesTheBootToTheOfflineCopy) {
    LoopbackServer server;
    server.http.Post("/rc/config", [&](const httplib::Request&, httplib::Response& res) {
        server.Stall();
        res.status = 503;
    });
    server.http.Post("/rc/build", [&](const httplib::Request&, httplib::Response& res) {
        server.Stall();
        res.status = 503;
    });
    server.Start();
    setenv("PLUMDROP_API_URL", server.Base().c_str(), 1);
    Start();
    ASSERT_TRUE(RunUntil(BoardReady));
    BootExt* boot = BootExt::Instance();
    EXPECT_TRUE(boot->LoadedOffline());
    EXPECT_EQ(boot->LoadingViewsShown(), 1);
    EXPECT_FALSE(Orvex::GameApplication::Instance()->HasLoaded());
    EXPECT_EQ(GameManager::Instance()->attMinLevel, 5);
    server.Stop();
}

// Services that report in but never deliver a configuration: after the boot's own limit the offline
// copy is taken, so the splash never stays up for good.
TEST_F(BootTest, ServicesThatNeverDeliverDoNotHoldTheSplash) {
    setenv("PLUMDROP_API_URL", "http://127.0.0.1:9/", 1);
    Orvex::SDK::RemoteConfig::Instance().isRequestingConfig = true;  // the services' request ends at once
    Start();
    ASSERT_TRUE(RunUntil(BoardReady, 60 * 30));
    Orvex::SDK::RemoteConfig::Instance().isRequestingConfig = false;
    EXPECT_TRUE(Orvex::GameApplication::Instance()->HasLoaded());
    EXPECT_TRUE(BootExt::Instance()->LoadedOffline());
    EXPECT_EQ(GameManager::Instance()->attMinLevel, 5);
    EXPECT_GT(session_->World().GetTime().time, BootExt::kConfigWaitLimitSeconds);
    EXPECT_EQ(std::count_if(problems_.begin(), problems_.end(),
                            [](const std::string& p) { return p.find("no configuration arrived within 10 s") != p.npos; }),
              1);
}

// A dead port fails at once: the services fall back to the offline copy within the splash.
TEST_F(BootTest, DeadApiPortCostsNothingBeyondTheSplash) {
    const pd::test::RefusingPort dead;
    ASSERT_NE(dead.Port(), 0);
    setenv("PLUMDROP_API_URL", dead.Url().c_str(), 1);
    Start();
    ASSERT_TRUE(RunUntil(BoardReady, 60 * 30, true));
    EXPECT_FALSE(BootExt::Instance()->LoadedOffline());
    EXPECT_TRUE(Orvex::GameApplication::Instance()->HasLoaded());
    EXPECT_EQ(GameManager::Instance()->attMinLevel, 5);
}

// The executable itself: a headless run of 240 frames goes through the same boot and splash, on
// simulated time, and ends on a board taking launches.
TEST_F(BootTest, HeadlessRunOfTheExecutableBootsThroughTheSplash) {
    const fs::path data = dir_ / "exe-data";
    const fs::path dump = dir_ / "state.json";
    const std::string command = std::string(PD_GAME_EXE) + " --headless --frames 240 --frame-time 0.0166667 --seed 1" +
                                " --data-dir '" + data.string() + "' --dump-state '" + dump.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dump);
    const auto state = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(state.is_object());
    EXPECT_EQ(state["state"], "AIM");
    std::ifstream logFile(data / "plumdrop.log");
    std::stringstream log;
    log << logFile.rdbuf();
    EXPECT_NE(log.str().find("configuration \"packaged\" applied"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("start-up done"), std::string::npos);
    EXPECT_TRUE(fs::exists(data / "save.bin"));
}

}  // namespace
