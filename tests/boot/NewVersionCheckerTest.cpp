/*
 * Runs the store version check against a local HTTP server and looks at what the checker reports.
 * Check starts a check and keeps running world frames until IsChecking turns false, while the
 * server answers on other threads with the build number in answer_. Running derives that number
 * from the build under test, so a test can ask for a newer, equal or older one. The server's port
 * is known only once it has started, so SetUp puts its address into the environment after that and
 * before it makes the components.
 */
#include "boot/NewVersionChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/BuildInfo.h"
#include "services/GameApplication.h"
#include "tests/boot/LoopbackServer.h"
#include "tests/services/ServicesTestSupport.h"

namespace {

class NewVersionCheckerTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        server_.http.Post("/rc/build", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Handlers run on server threads while the test reads body_ on its own. The lock
                // ends before the possible stall, so a held answer never keeps the test from
                // reading.
                std::lock_guard<std::mutex> lock(mutex_);
                body_ = req.body;
            }
            ++checks_;
            if (stall_) server_.Stall();
            res.set_content("{\"message\": \"" + answer_ + "\"}", "application/json");
        });
        server_.Start();
        setenv("PLUMDROP_API_URL", server_.Base().c_str(), 1);
        Make<Orvex::GameApplication>("Services");
        checker_ = Make<NewVersionChecker>("Checker");
    }
    void TearDown() override {
        // Stopping first releases an answer held in Stall and joins the server thread, so no
        // handler touches the fixture after this.
        server_.Stop();
        ServicesTest::TearDown();
    }
    // Gives false only when the check is still running after 20 s of wall time.
    bool Check() {
        checker_->StartCheckingNewVersion();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (checker_->IsChecking() && std::chrono::steady_clock::now() < until) {
            world_->RunFrame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !checker_->IsChecking();
    }
    // With build 33, Running(1) is "34" and Running(-1) is "32".
    static std::string Running(int offset) { return std::to_string(std::stoi(Orvex::BuildNumber()) + offset); }

    LoopbackServer server_;
    NewVersionChecker* checker_ = nullptr;
    std::atomic<int> checks_{0};
    std::string answer_;
    std::atomic<bool> stall_{false};
    std::mutex mutex_;
    std::string body_;
};

TEST_F(NewVersionCheckerTest, NewerStoreBuildIsReportedOlderOrSameIsNot) {
    for (int offset : {1, 0, -1}) {
        SCOPED_TRACE(offset);
        // A checker that has made its comparison asks nothing more, so each offset needs a new
        // one.
        world_ = std::make_unique<engine::World>();
        Make<Orvex::GameApplication>("Services");
        checker_ = Make<NewVersionChecker>("Checker");
        answer_ = Running(offset);
        ASSERT_TRUE(Check());
        EXPECT_TRUE(checker_->isNewVersionChecked);
        EXPECT_EQ(checker_->HasNewVersionOnStore(), offset > 0);
        EXPECT_TRUE(AnyLineContains("Response data: "));
    }
    // A comparison made: later calls ask nothing.
    checker_->StartCheckingNewVersion();
    EXPECT_FALSE(checker_->IsChecking());
    checker_->ResetChecker();
    EXPECT_FALSE(checker_->HasNewVersionOnStore());
    // The reset drops the result but leaves the mark that a comparison was made.
    EXPECT_TRUE(checker_->isNewVersionChecked);
}

TEST_F(NewVersionCheckerTest, RequestNamesTheConfiguredApplication) {
    setenv("PLUMDROP_APPLICATION_ID", "org.example.other_game", 1);
    world_ = std::make_unique<engine::World>();
    Make<Orvex::GameApplication>("Services");
    checker_ = Make<NewVersionChecker>("Checker");
    answer_ = Running(0);
    ASSERT_TRUE(Check());
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(nlohmann::json::parse(body_)["bundleId"], "org.example.other_game");
}

TEST_F(NewVersionCheckerTest, UnreadableAnswerGivesNoResultAndALaterCallAsksAgain) {
    // Not a number, so the check ends without a comparison and the mark stays unset, which is what
    // lets the next call ask again.
    answer_ = "abc";
    ASSERT_TRUE(Check());
    EXPECT_FALSE(checker_->isNewVersionChecked);
    EXPECT_GE(CountLines(engine::log::Level::Error, "[NewVersionChecker]"), 1);
    answer_ = Running(5);
    ASSERT_TRUE(Check());
    EXPECT_EQ(checks_, 2);
    EXPECT_TRUE(checker_->HasNewVersionOnStore());
}

TEST_F(NewVersionCheckerTest, SecondStartWhileCheckingStartsNothing) {
    stall_ = true;
    checker_->StartCheckingNewVersion();
    const engine::RoutineHandle first = checker_->checkingRoutine;
    ASSERT_TRUE(checker_->IsChecking());
    checker_->StartCheckingNewVersion();
    EXPECT_EQ(checker_->checkingRoutine, first);
    // Waits, for about 4 s at least, until the request has reached the server. Stopping it earlier
    // could leave checks_ at 0.
    for (int i = 0; i < 2000 && checks_ == 0; ++i) {
        world_->RunFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    server_.Stop();  // lets the held answer go
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (checker_->IsChecking() && std::chrono::steady_clock::now() < until) world_->RunFrame(1.0f / 60.0f);
    EXPECT_FALSE(checker_->IsChecking());
    EXPECT_EQ(checks_, 1);
}

}  // namespace
