/*
 * These tests drive the link opener with a recording launcher in place of a real one, so no
 * desktop program starts. The fixture appends each argument list to a shared vector and answers
 * success, and the tests compare that vector and the captured log lines with what a link should
 * cause. Refused links must leave one warning and no launch, while allowed links must reach the
 * launcher unchanged. The launcher and the view hook are global, so tear-down resets both before
 * the base fixture goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/LinkOpener.h"
#include "tests/services/ServicesTestSupport.h"
#include "ui/RegisterViewComponents.h"

using Orvex::LinkOpener;

namespace {

class LinkOpenerTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        LinkOpener::SetLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        // The recorder captures this fixture by pointer, so it must be replaced before the fixture
        // is destroyed.
        LinkOpener::SetLauncher({});
        views::openLink = nullptr;
        ServicesTest::TearDown();
    }
    std::vector<std::vector<std::string>> launched;
};

TEST_F(LinkOpenerTest, RefusesAnythingButStoreAndWebLinks) {
    // The explicit length 22 keeps the zero byte and the x after the 20-character address; without
    // it the string would end at the slash and be an ordinary link. The last entry is 3020
    // characters long.
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "JavaScript:alert(1)",
        "https://example.com/a b",
        "https://example.com/\nrm -rf ~",
        "https://example.com/\r",
        " https://example.com/",
        "https://example.com/\"$(id)\"",
        "https://",
        "http:///etc/passwd",
        "ftp://example.com/",
        "--help",
        "market://details?id=",
        "market://details?id=com.plumdrop.game; rm -rf ~",
        "market://details?id=com.plumdrop.game&url=file:///",
        "market://search?q=plumdrop",
        std::string("https://example.com/\0x", 22),
        "https://example.com/" + std::string(3000, 'a'),
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url.substr(0, 60));
        lines_.clear();
        EXPECT_FALSE(LinkOpener::Open(url));
        EXPECT_EQ(CountLines(engine::log::Level::Warning, "[Orvex]"), 1);
    }
    // The list is not cleared inside the loop, so this one check covers every refused link.
    EXPECT_TRUE(launched.empty());
}

TEST_F(LinkOpenerTest, PassesAllowedLinksAsOneArgument) {
    const std::string allowed[] = {
        "market://details?id=com.plumdrop.game",
        "https://example.com/chat?room=1&lang=en#top",
        "HTTP://localhost:8080/",
        "https://[::1]/x",
    };
    for (const std::string& url : allowed) {
        SCOPED_TRACE(url);
        launched.clear();
        EXPECT_TRUE(LinkOpener::Open(url));
        ASSERT_EQ(launched.size(), 1u);
        // The whole link is a single element, so & and # stay part of it, and the upper-case
        // scheme is passed on as written.
        EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", url}));
    }
    EXPECT_EQ(CountLines(engine::log::Level::Warning, "[Orvex]"), 0);
}

TEST_F(LinkOpenerTest, ViewsOpenLinksThroughTheOpener) {
    views::openLink = nullptr;
    RegisterViewComponents();
    views::OpenStoreLink();
    views::OpenLink("file:///etc/passwd");
    // Two links were requested but one launch is recorded: the file address went through the same
    // checks and was dropped.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0][1], "https://play.google.com/store/apps/details?id=com.plumdrop.game");
}

// The store page on the desktop is the web page of the same package; an identifier that is not a
// package name gives no link at all, so nothing it holds reaches the opener.
TEST_F(LinkOpenerTest, StorePageOnlyForPackageNames) {
    EXPECT_EQ(LinkOpener::StorePage("com.plumdrop.game"), "https://play.google.com/store/apps/details?id=com.plumdrop.game");
    EXPECT_EQ(LinkOpener::StorePage("org.example_2.Game3"), "https://play.google.com/store/apps/details?id=org.example_2.Game3");
    const std::string refused[] = {
        "", "plumdrop", "com..game", ".com.game", "com.game.", "com.2game", "com.plumdrop.game&hl=xx",
        "com.plumdrop.game/../../x", "com.plumdrop.game#x", "com.plumdrop.game x", "com.plumdrop.game\n",
        "com.plumdr\xc3\xb6p.game", "com." + std::string(300, 'a'),
    };
    for (const std::string& id : refused) {
        SCOPED_TRACE(id.substr(0, 60));
        lines_.clear();
        EXPECT_EQ(LinkOpener::StorePage(id), "");
        // A bad identifier is logged as an error, whereas a refused link is logged as a warning.
        EXPECT_EQ(CountLines(engine::log::Level::Error, "[Orvex]"), 1);
    }
}

}  // namespace
