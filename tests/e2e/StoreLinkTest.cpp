// The store link in the running game: the rating and update buttons, tapped as a player taps them,
// open the store's web page for the configured application identifier; an identifier that is not a
// package name opens nothing and says so in the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "tests/e2e/PlaySession.h"
#include "ui/RegisterViewComponents.h"
#include "ui/UIManager.h"

namespace {

using pdtest::PlaySession;

constexpr const char* kStorePage = "https://play.google.com/store/apps/details?id=com.plumdrop.game";

class StoreLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        views::openLink = [this](const std::string& url) { opened.push_back(url); };
        sink_ = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
                if (level == engine::log::Level::Error && tag == "[Orvex]")
                    static_cast<StoreLinkTest*>(user)->errors.emplace_back(message);
            },
            this);
    }
    void TearDown() override {
        engine::log::RemoveSink(sink_);
        views::openLink = nullptr;
        unsetenv("PLUMDROP_APPLICATION_ID");
    }
    // Opens the view as the game does and taps its store button.
    static void PressStoreButton(PlaySession& s, const char* path, const char* view) {
        UIManager::Instance()->PushView(path, UILayer::OVERLAY);
        ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen(view) && UIManager::Instance()->IsReady(); }));
        ASSERT_TRUE(s.TapWhenReady(view, "BtnOk"));
        ASSERT_TRUE(s.TapWhenReady(view, "BtnClose"));
        ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen(view) && UIManager::Instance()->IsReady(); }));
    }
    std::vector<std::string> opened;
    std::vector<std::string> errors;

private:
    int sink_ = 0;
};

}  // namespace

TEST_F(StoreLinkTest, RateAndUpdateOpenTheStoresWebPage) {
    PlaySession s(7, Orvex::AdsMode::Instant, "store-link");
    ASSERT_TRUE(s.WaitForAim());
    PressStoreButton(s, "UI/Views/RateView", "RateView");
    EXPECT_EQ(opened, (std::vector<std::string>{kStorePage}));
    PressStoreButton(s, "UI/Views/UpdateView", "UpdateView");
    EXPECT_EQ(opened, (std::vector<std::string>(2, kStorePage)));
    EXPECT_TRUE(errors.empty());
}

TEST_F(StoreLinkTest, IdentifierThatIsNoPackageNameOpensNothing) {
    // A configured identifier trying to carry a second address and shell text along.
    setenv("PLUMDROP_APPLICATION_ID", "com.plumdrop.game&url=file:///etc/passwd;rm -rf ~", 1);
    PlaySession s(7, Orvex::AdsMode::Instant, "store-link-bad");
    ASSERT_TRUE(s.WaitForAim());
    PressStoreButton(s, "UI/Views/RateView", "RateView");
    PressStoreButton(s, "UI/Views/UpdateView", "UpdateView");
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("is not a package name"), std::string::npos) << errors[0];
    EXPECT_EQ(s.CountEvent("press_rating"), 1) << "the press itself still counts";
}
