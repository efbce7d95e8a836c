// The configuration's online path against a loopback server, and its offline copies.
#include "boot/RemoteConfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/web/Codec.h"
#include "services/GameApplication.h"
#include "services/Utils.h"
#include "storage/OfflineData.h"
#include "tests/boot/LoopbackServer.h"
#include "tests/services/ServicesTestSupport.h"

using Orvex::GameConfig;
using Orvex::OfflineData;
using Orvex::Utils;
using Orvex::SDK::RemoteConfig;

namespace {

// Does nothing itself; it owns the routines the tests start, so destroying its node ends them.
struct Runner final : engine::Component {};

// The two texts differ from each other and from the default attMinLevel of 5, so a result shows
// which source it came from. Saved copies in the tests use the cfgId "kept".
constexpr const char* kPackaged = R"({"cfgId": "packaged", "attMinLevel": 6})";
constexpr const char* kOnline = R"({"cfgId": "online", "attMinLevel": 7, "reviewLevel": 11})";
constexpr const char* kToken = "svc-token-5ae1c09d";

// Serves four routes on the loopback server: the API, the configuration download, an address that
// fails, and the proxy. A test chooses the API's reply through api or Answer, then Load runs one
// StartLoadingConfig to its end, and each configuration handed to the callback lands in got_.
// Handlers run on server threads, so what they note is kept under mutex_ or in an atomic. The
// replies themselves are set by the test while no request is running.
class RemoteConfigTest : public ServicesTest {
public:
    void SetUp() override {
        ServicesTest::SetUp();
        WriteAsset("Config/data.bin", kPackaged);
        server_.http.Post("/rc/config", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The lock covers only the notes. A reply may stall for up to 20 s, and a test
                // that takes mutex_ meanwhile must not wait for it.
                std::lock_guard<std::mutex> lock(mutex_);
                ++apiCalls_;
                apiAuth_ = req.get_header_value("Authorization");
                apiBody_ = req.body;
            }
            // Looked up at each request, so a test can replace the reply after the server has
            // started.
            api(req, res);
        });
        server_.http.Get("/config/v7.json", [this](const httplib::Request&, httplib::Response& res) {
            ++downloads_;
            res.set_content(download, "application/json");
        });
        // Routes match on the path alone, so an address such as "broken?a=1" ends here too.
        server_.http.Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server_.http.Get("/game/proxy", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++proxyCalls_;
                // The parameter arrives decoded, so it can be compared with the original address.
                // The number of parameters shows whether part of that address leaked out as a
                // parameter of its own.
                proxyLink_ = req.get_param_value("link");
                proxyParams_ = req.params.size();
            }
            // proxyBody starts empty, so the proxy fails unless a test gives it something to send.
            if (proxyBody.empty())
                res.status = 502;
            else
                res.set_content(proxyBody, "application/json");
        });
        server_.Start();
        setenv("PLUMDROP_SERVICES_TOKEN", kToken, 1);
        app_ = Make<Orvex::GameApplication>("Services");
        runner_ = Make<Runner>("Runner");
        // The address is handed over in Base64. The build number 33 is what tests store as
        // BUILD_NUMBER to stand for a save made by the same build.
        info_.apiURL = engine::Base64Encode(server_.Base());
        info_.buildNumber = "33";
    }
    void TearDown() override {
        server_.Stop();
        // Runs after every test: the token must not appear in any log line still held.
        for (const auto& l : lines_) EXPECT_EQ(l.message.find(kToken), std::string::npos) << l.message;
        ServicesTest::TearDown();
    }

    std::string Address(const std::string& path) const { return server_.Base() + path; }
    void Answer(const std::string& message) {
        // Captures a copy of the message, since the reply is sent after Answer has returned. Going
        // through the JSON library escapes quotes in it.
        api = [message](const httplib::Request&, httplib::Response& res) {
            res.set_content(nlohmann::json{{"message", message}}.dump(), "application/json");
        };
    }
    RemoteConfig::ConfigCallback Collect() {
        return [this](const GameConfig& c) { got_.push_back(c); };
    }
    // Frames at 60 a second until the routine ends; false when it takes more than 20 s of wall time.
    bool Run(engine::Routine routine) {
        engine::RoutineHandle h = runner_->StartRoutine(std::move(routine));
        return RunUntil([&] { return h->done; });
    }
    // Each round gives the world a sixtieth of a second but sleeps only about a millisecond, so
    // game time runs ahead of real time. The limit is on the wall clock because the network
    // answers in real time.
    bool RunUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < until) {
            world_->RunFrame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so work that finished in the very last frame still counts.
        return done();
    }
    bool Load() { return Run(RemoteConfig::Instance().StartLoadingConfig(info_, Collect())); }
    // Empty both when there is no save and when its text is not a configuration.
    std::optional<GameConfig> SavedCopy() const {
        auto bytes = Utils::LoadFile(RemoteConfig::CONFIG_FILE);
        return bytes ? GameConfig::FromJson(*bytes, "save.bin") : std::nullopt;
    }

    std::function<void(const httplib::Request&, httplib::Response&)> api = [](const httplib::Request&,
                                                                              httplib::Response& res) {
        res.status = 500;
    };
    std::string download = kOnline;
    std::string proxyBody;

    LoopbackServer server_;
    Orvex::GameApplication* app_ = nullptr;
    Runner* runner_ = nullptr;
    Orvex::GameInfo info_;
    std::vector<GameConfig> got_;
    std::mutex mutex_;
    // Plain counters, so they are changed under mutex_; downloads_ is changed without it and is
    // atomic.
    int apiCalls_ = 0;
    std::atomic<int> downloads_{0};
    int proxyCalls_ = 0;
    std::string apiAuth_, apiBody_, proxyLink_;
    size_t proxyParams_ = 0;
};

TEST_F(RemoteConfigTest, NewAddressIsDownloadedKeptAndRemembered) {
    // Equal to info_.buildNumber, so this counts as a later start of the same build.
    OfflineData::SetString("BUILD_NUMBER", "33");
    Answer(Address("config/v7.json"));
    ASSERT_TRUE(Load());
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].cfgId, "online");
    EXPECT_EQ(got_[0].attMinLevel, 7);
    EXPECT_EQ(downloads_, 1);
    // The save is an optional, so a missing file would fail here as well.
    EXPECT_EQ(SavedCopy(), got_[0]);
    EXPECT_EQ(OfflineData::GetString("ConfigURL", ""), Address("config/v7.json"));
    EXPECT_TRUE(RemoteConfig::Instance().isOnlineConfigLoaded);
    EXPECT_FALSE(RemoteConfig::Instance().isRequestingConfig);
    // The request: the token in its header only, the record the API expects in its body.
    EXPECT_EQ(apiAuth_, std::string("Bearer ") + kToken);
    const auto body = nlohmann::json::parse(apiBody_);
    EXPECT_EQ(body["bundleId"], "com.plumdrop.game");
    // Held as text in info_ but sent as a number.
    EXPECT_EQ(body["buildNumber"], 33);
    EXPECT_EQ(body["platform"], "linux");
    EXPECT_EQ(body["orvexUid"].get<std::string>().size(), 32u);
}

// The request names the game by the configured identifier; one that is not a package name gives way to
// the built-in one.
TEST_F(RemoteConfigTest, RequestNamesTheConfiguredApplication) {
    const std::pair<const char*, const char*> cases[] = {
        {"org.example.other_game", "org.example.other_game"},
        {"org.example.game\"}", "com.plumdrop.game"},
    };
    for (const auto& [configured, sent] : cases) {
        SCOPED_TRACE(configured);
        setenv("PLUMDROP_APPLICATION_ID", configured, 1);
        // The components are made anew after the variable has changed, so they start out with this
        // case's identifier.
        world_ = std::make_unique<engine::World>();
        app_ = Make<Orvex::GameApplication>("Services");
        runner_ = Make<Runner>("Runner");
        // An answer without an address is enough, as only the request's body is looked at.
        Answer("");
        ASSERT_TRUE(Load());
        std::lock_guard<std::mutex> lock(mutex_);
        EXPECT_EQ(nlohmann::json::parse(apiBody_)["bundleId"], sent);
    }
}

TEST_F(RemoteConfigTest, StoredAddressIsNotDownloadedAgain) {
    OfflineData::SetString("BUILD_NUMBER", "33");
    OfflineData::SetString("ConfigURL", Address("config/v7.json"));
    // A save that differs from kOnline, so the result shows that the kept copy was used and not a
    // download.
    ASSERT_TRUE(Utils::SaveFile("save.bin", R"({"cfgId": "kept"})"));
    Answer(Address("config/v7.json"));
    ASSERT_TRUE(Load());
    EXPECT_EQ(downloads_, 0);
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].cfgId, "kept");
    // The stored copy counts as the online configuration when the API names the same address
    // again.
    EXPECT_TRUE(RemoteConfig::Instance().isOnlineConfigLoaded);
}

TEST_F(RemoteConfigTest, AnswerWithoutAnAddressTakesThePackagedCopyAndClearsTheAddress) {
    OfflineData::SetString("BUILD_NUMBER", "33");
    OfflineData::SetString("ConfigURL", Address("config/v7.json"));
    ASSERT_TRUE(Utils::SaveFile("save.bin", R"({"cfgId": "kept"})"));
    // A proper answer whose message is not an address. Unlike a failed request, it replaces the
    // kept copy even though the build is the same.
    Answer("no configuration today");
    ASSERT_TRUE(Load());
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].cfgId, "packaged");
    // The default "unset" would come back if the key were gone, so this shows that an empty text
    // was stored.
    EXPECT_EQ(OfflineData::GetString("ConfigURL", "unset"), "");
    EXPECT_EQ(SavedCopy()->cfgId, "packaged");
}

TEST_F(RemoteConfigTest, FailuresFallBackToTheOfflineCopy) {
    // arrange sets up the failure, loggedTag is the tag an error must carry, or null where none is
    // required, and used is the cfgId expected. A failed request, an empty 204 and a failed
    // download all keep the save. Only the answer "[]", which arrives but cannot be read as an
    // answer, leads to the packaged copy.
    struct Case {
        const char* name;
        std::function<void(RemoteConfigTest&)> arrange;
        const char* loggedTag;
        const char* used = "kept";
    } cases[] = {
        {"download is not a configuration",
         [](RemoteConfigTest& t) {
             t.Answer(t.Address("config/v7.json"));
             t.download = "<html>maintenance</html>";
         },
         "[RemoteConfig]"},
        {"API answer is not an answer",
         [](RemoteConfigTest& t) {
             t.api = [](const httplib::Request&, httplib::Response& res) { res.set_content("[]", "application/json"); };
         },
         "[RemoteConfig]", "packaged"},
        {"API fails with 500", [](RemoteConfigTest&) {}, "[Orvex]"},
        {"API answers 204",
         [](RemoteConfigTest& t) {
             t.api = [](const httplib::Request&, httplib::Response& res) { res.status = 204; };
         },
         nullptr},
        {"download fails and so does the proxy",
         [](RemoteConfigTest& t) { t.Answer(t.Address("broken")); },
         "[ProxyRetry-RemoteConfig]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfflineData::SetString("BUILD_NUMBER", "33");
        ASSERT_TRUE(Utils::SaveFile("save.bin", R"({"cfgId": "kept"})"));
        // RemoteConfig is one shared instance, so what the last case left in it must go. The save
        // and the replies are put back for the same reason: an earlier case may have replaced
        // them.
        RemoteConfig::Instance().Reset();
        download = kOnline;
        api = [](const httplib::Request&, httplib::Response& res) { res.status = 500; };
        c.arrange(*this);
        got_.clear();
        lines_.clear();
        ASSERT_TRUE(Load());
        ASSERT_EQ(got_.size(), 1u);
        EXPECT_EQ(got_[0].cfgId, c.used);
        if (c.loggedTag) {
            EXPECT_GE(CountLines(engine::log::Level::Error, c.loggedTag), 1);
        }
        EXPECT_FALSE(RemoteConfig::Instance().isRequestingConfig);
    }
}

TEST_F(RemoteConfigTest, NewBuildFallsBackToThePackagedCopy) {
    // One less than info_.buildNumber, so the save belongs to another build and is passed over,
    // although the same failure with build 33 would have used it.
    OfflineData::SetString("BUILD_NUMBER", "32");
    ASSERT_TRUE(Utils::SaveFile("save.bin", R"({"cfgId": "kept"})"));
    ASSERT_TRUE(Load());  // the API answers 500
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].cfgId, "packaged");
}

TEST_F(RemoteConfigTest, FailedDownloadIsRetriedOnceThroughTheProxyWithTheAddressEncoded) {
    OfflineData::SetString("BUILD_NUMBER", "33");
    // An address whose "&" and "#" would change the proxy's request if they went in as they are.
    const std::string failing = Address("broken?a=1&link=https://evil.test/#x");
    Answer(failing);
    proxyBody = kOnline;
    ASSERT_TRUE(Load());
    EXPECT_EQ(proxyCalls_, 1);
    EXPECT_EQ(proxyLink_, failing);
    // Unencoded, the "&" would have split off a second "link" parameter and the "#" would have cut
    // the rest away.
    EXPECT_EQ(proxyParams_, 1u);
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].cfgId, "online");
    // The address the API gave is remembered, not the proxy's, so the next answer can be compared
    // with it.
    EXPECT_EQ(OfflineData::GetString("ConfigURL", ""), failing);
    EXPECT_GE(CountLines(engine::log::Level::Error, "[Orvex]"), 1);  // the direct download's failure
}

TEST_F(RemoteConfigTest, OneRequestAtATime) {
    OfflineData::SetString("BUILD_NUMBER", "33");
    // Keeps the first request open while the others are started.
    api = [this](const httplib::Request&, httplib::Response& res) {
        server_.Stall();
        res.status = 500;
    };
    engine::RoutineHandle first = runner_->StartRoutine(RemoteConfig::Instance().StartLoadingConfig(info_, Collect()));
    engine::RoutineHandle second = runner_->StartRoutine(RemoteConfig::Instance().StartLoadingConfig(info_, Collect()));
    // Already done before a frame has run: a routine runs up to its first wait inside
    // StartRoutine, and this one finds the request mark set and ends.
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(first->done);
    EXPECT_TRUE(RemoteConfig::Instance().isRequestingConfig);
    // A check while one runs starts nothing either; ending the owner ends the request and its mark.
    engine::RoutineHandle third = runner_->StartRoutine(RemoteConfig::Instance().StartCheckingNewConfig(info_, Collect()));
    EXPECT_TRUE(third->done);
    world_->Destroy(runner_->GetNode());
    // The mark is checked after a frame, which lets the destruction take effect.
    world_->RunFrame(1.0f / 60.0f);
    EXPECT_FALSE(RemoteConfig::Instance().isRequestingConfig);
    EXPECT_TRUE(got_.empty());
    std::lock_guard<std::mutex> lock(mutex_);
    // The request may be ended before it reaches the server, so zero calls are as good as one.
    EXPECT_LE(apiCalls_, 1);
}

// The 5-second limit of the API request, on the wall clock; every frame keeps coming meanwhile.
TEST_F(RemoteConfigTest, SilentServerTimesOutWhileFramesKeepComing) {
    OfflineData::SetString("BUILD_NUMBER", "33");
    ASSERT_TRUE(Utils::SaveFile("save.bin", R"({"cfgId": "kept"})"));
    // Stalls for up to 20 s, far longer than the request's limit, so it is the limit that ends the
    // wait.
    api = [this](const httplib::Request&, httplib::Response& res) {
        server_.Stall();
        res.status = 500;
    };
    using Clock = std::chrono::steady_clock;
    engine::RoutineHandle h = runner_->StartRoutine(RemoteConfig::Instance().StartLoadingConfig(info_, Collect()));
    const auto start = Clock::now();
    auto last = start;
    double longestGap = 0;
    while (!h->done && Clock::now() - start < std::chrono::seconds(20)) {
        world_->RunFrame(1.0f / 60.0f);
        const auto now = Clock::now();
        longestGap = std::max(longestGap, std::chrono::duration<double>(now - last).count());
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(h->done);
    // The bounds leave room around 5 s: 4.5 for timer differences below, 10 for a slow machine
    // above, and still well short of the stall's 20 s.
    EXPECT_GE(waited, 4.5);
    EXPECT_LT(waited, 10.0);
    // A frame that waited on the network would show a gap of the whole 5 s; a loaded machine can
    // hold a frame back for a good part of a second without any waiting on the network.
    EXPECT_LT(longestGap, 2.0) << "longest frame gap " << longestGap << " s";
    RecordProperty("longest_frame_gap_ms", std::to_string(int(longestGap * 1000)));
    RecordProperty("wait_s", std::to_string(waited));
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].cfgId, "kept");
}

TEST_F(RemoteConfigTest, DamagedSaveIsDeletedAndThePackagedCopyUsed) {
    // Cut off in the middle of a value, as after a write that did not finish.
    ASSERT_TRUE(Utils::SaveFile("save.bin", "{\"cfgId\": \"half"));
    ASSERT_TRUE(Run(RemoteConfig::Instance().LoadOfflineConfig(Collect(), false)));
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].cfgId, "packaged");
    EXPECT_EQ(CountLines(engine::log::Level::Error, "[Orvex]"), 1);
    // The packaged copy took the damaged one's place.
    EXPECT_EQ(SavedCopy()->cfgId, "packaged");
}

// The callback throws for the saved copy and accepts the packaged one. The exception must not
// leave the routine: it is logged, and the callback is called a second time with the fallback,
// which makes two calls and one configuration kept.
TEST_F(RemoteConfigTest, CallbackThatFailsCountsAsADamagedSave) {
    ASSERT_TRUE(Utils::SaveFile("save.bin", R"({"cfgId": "kept"})"));
    int calls = 0;
    auto throwing = [&](const GameConfig& c) {
        ++calls;
        if (c.cfgId == "kept") throw std::runtime_error("cannot apply");
        got_.push_back(c);
    };
    ASSERT_TRUE(Run(RemoteConfig::Instance().LoadOfflineConfig(throwing, false)));
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].cfgId, "packaged");
    EXPECT_TRUE(AnyLineContains("cannot apply"));
}

}  // namespace
