// Every button of every view, pressed as a player presses it: a tap at the centre of its laid-out
// rectangle through the scripted input path. Each row checks that the button's action happened and
// that the press did not fall through to the board and launch a block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "boot/Bot.h"
#include "engine/core/Object.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "services/LinkOpener.h"
#include "storage/OfflineData.h"
#include "storage/SaveDataClass.h"
#include "tests/e2e/PlaySession.h"
#include "ui/UIManager.h"


namespace {

using pdtest::PlaySession;
using Orvex::AdsMode;

Plumdrop::Level* Board() { return PlaySession::Board(); }

void Lose(PlaySession& s) { s.Lose(); }
void OpenOffer(PlaySession& s) { s.OpenOffer(); }

void Push(PlaySession& s, const char* path, UILayer layer, const char* view) {
    ASSERT_TRUE(s.WaitForAim());
    UIManager::Instance()->PushView(path, layer);
    ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen(view) && UIManager::Instance()->IsReady(); }));
}

void GoHome(PlaySession& s) {
    ASSERT_TRUE(s.WaitForAim());
    ASSERT_TRUE(s.Tap("HUDView", "BtnHome"));
    ASSERT_TRUE(s.RunUntil([&] { return s.TopView("FOREGROUND") == "HomeView" && UIManager::Instance()->IsReady(); }));
}

// What a row sees before its tap.
struct Before {
    engine::Ref<Plumdrop::Level> level;
    int launches = 0;
    int bombs = 0, hearts = 0;
    long events = 0;
};

struct Row {
    const char* name;
    AdsMode ads;
    std::function<void(PlaySession&)> setup;  // empty: the board, aiming
    const char* view;
    const char* button;
    std::function<bool(PlaySession&, const Before&)> done;
};

bool Playing(PlaySession& s) { return Board() && Board()->CanLaunch() && s.TopView("FOREGROUND") == "HUDView"; }

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"settings", AdsMode::Instant, nullptr, "HUDView", "BtnSetting",
         [](PlaySession& s, const Before&) { return s.CountEvent("UI_SHOW_SETTING") == 1; }},
        {"home", AdsMode::Instant, nullptr, "HUDView", "BtnHome",
         [](PlaySession& s, const Before& b) { return !b.level && s.TopView("FOREGROUND") == "HomeView"; }},
        {"restart", AdsMode::Instant, nullptr, "HUDView", "BtnReplay",
         [](PlaySession& s, const Before& b) { return !b.level && Playing(s); }},
        {"bomb", AdsMode::Instant, nullptr, "HUDView", "BtnBomb",
         [](PlaySession&, const Before&) { return Board()->IsInPower() && Board()->GetActiveBlock()->GetValue() == Plumdrop::Block::BOMB; }},
        {"heart", AdsMode::Instant, nullptr, "HUDView", "BtnHeart",
         [](PlaySession&, const Before&) { return Board()->IsInPower() && Board()->GetActiveBlock()->GetValue() == Plumdrop::Block::COMBINE; }},
        // The badge of the current mode is shown, not pressed into anything: a tap on it stays off the board.
        {"mode badge", AdsMode::Instant, nullptr, "HUDView", "ModeProgress",
         [](PlaySession&, const Before& b) { return b.level && !Board()->IsInPower(); }},
        {"banner", AdsMode::Normal, nullptr, "AdBanner", "Strip",
         [](PlaySession&, const Before& b) { return b.level && !Board()->IsInPower(); }},
        {"offer: get it", AdsMode::Instant, OpenOffer, "NewEmojiView", "BtnWatch",
         [](PlaySession& s, const Before& b) {
             return !s.ViewOpen("NewEmojiView") &&
                    SaveDataClass::GetPowerBomb() + SaveDataClass::GetPowerHeart() == b.bombs + b.hearts + 2;
         }},
        {"offer: next", AdsMode::Instant, OpenOffer, "NewEmojiView", "BtnNext",
         [](PlaySession& s, const Before& b) {
             return !s.ViewOpen("NewEmojiView") && Playing(s) &&
                    SaveDataClass::GetPowerBomb() + SaveDataClass::GetPowerHeart() == b.bombs + b.hearts;
         }},
        {"end: continue", AdsMode::Instant, Lose, "WinView", "BtnContinue",
         [](PlaySession& s, const Before&) { return s.CountEvent("GAME_END_CONTINUE") == 1 && Playing(s); }},
        {"end: new game", AdsMode::Instant, Lose, "WinView", "BtnNewGame",
         [](PlaySession& s, const Before&) {
             return s.CountEvent("GAME_END_NEWGAME") == 1 && Playing(s) && Board()->GetScore() == 0;
         }},
        {"home: play", AdsMode::Instant, GoHome, "HomeView", "BtnPlay", [](PlaySession& s, const Before&) { return Playing(s); }},
        {"home: progress", AdsMode::Instant, GoHome, "HomeView", "BtnProgress",
         [](PlaySession& s, const Before&) {
             return Playing(s) && GameManager::Instance()->gameMode == GameManager::GameMode::PROGRESS;
         }},
        {"home: level", AdsMode::Instant, GoHome, "HomeView", "BtnLevel",
         [](PlaySession& s, const Before&) {
             return Playing(s) && GameManager::Instance()->gameMode == GameManager::GameMode::LEVEL &&
                    s.Button("HUDView", "ModeLevel");
         }},
        {"home: quest", AdsMode::Instant, GoHome, "HomeView", "BtnQuest",
         [](PlaySession& s, const Before&) {
             return Playing(s) && GameManager::Instance()->gameMode == GameManager::GameMode::QUEST &&
                    s.Button("HUDView", "ModeQuest");
         }},
        {"rate: rate", AdsMode::Instant, [](PlaySession& s) { Push(s, "UI/Views/RateView", UILayer::OVERLAY, "RateView"); },
         "RateView", "BtnOk", [](PlaySession& s, const Before&) { return s.CountEvent("press_rating") == 1; }},
        {"rate: close", AdsMode::Instant, [](PlaySession& s) { Push(s, "UI/Views/RateView", UILayer::OVERLAY, "RateView"); },
         "RateView", "BtnClose", [](PlaySession& s, const Before&) { return !s.ViewOpen("RateView"); }},
        {"consent: ok", AdsMode::Instant, [](PlaySession& s) { Push(s, "UI/Views/ATTView", UILayer::OVERLAY, "ATTView"); },
         "ATTView", "BtnOk", [](PlaySession& s, const Before&) { return !s.ViewOpen("ATTView"); }},
        {"update: update", AdsMode::Instant,
         [](PlaySession& s) { Push(s, "UI/Views/UpdateView", UILayer::OVERLAY, "UpdateView"); }, "UpdateView", "BtnOk",
         [](PlaySession& s, const Before&) { return s.CountEvent("press_update_game") == 1; }},
        {"update: close", AdsMode::Instant,
         [](PlaySession& s) { Push(s, "UI/Views/UpdateView", UILayer::OVERLAY, "UpdateView"); }, "UpdateView", "BtnClose",
         [](PlaySession& s, const Before&) { return !s.ViewOpen("UpdateView"); }},
        // With real adverts the advert is a view of its own: its close button hands back to the game.
        {"end: continue, advert watched", AdsMode::Normal,
         [](PlaySession& s) {
             Lose(s);
             ASSERT_TRUE(s.RunUntil([] { return Orvex::GameApplication::Instance()->IsRewardedVideoReady(); }));
             ASSERT_TRUE(s.TapWhenReady("WinView", "BtnContinue"));
             ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen("AdRewarded"); }));
             ASSERT_EQ(s.CountEvent("GAME_END_CONTINUE"), 0) << "the reward waits for the advert";
             s.Frames(60 * 5 + 30);  // watched to its end
         },
         "AdRewarded", "BtnClose",
         [](PlaySession& s, const Before&) {
             return !s.ViewOpen("AdRewarded") && s.CountEvent("GAME_END_CONTINUE") == 1 && Playing(s);
         }},
        {"offer: next, interstitial closed", AdsMode::Normal,
         [](PlaySession& s) {
             OpenOffer(s);
             ASSERT_TRUE(s.TapWhenReady("NewEmojiView", "BtnNext"));
             ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen("AdInterstitial"); }));
         },
         "AdInterstitial", "BtnClose",
         [](PlaySession& s, const Before&) { return !s.ViewOpen("AdInterstitial") && !s.ViewOpen("NewEmojiView"); }},
    };
    return rows;
}

TEST(ButtonTap, EveryButtonAnswersATapAndNoBlockLaunches) {
    std::vector<std::string> opened;
    Orvex::LinkOpener::SetLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        PlaySession s(11, row.ads, "tap");
        ASSERT_TRUE(s.WaitForAim());
        if (row.setup) row.setup(s);
        if (::testing::Test::HasFatalFailure()) break;

        Before before;
        before.level = Board();
        before.launches = Board() ? Board()->LaunchCount() : 0;
        before.bombs = SaveDataClass::GetPowerBomb();
        before.hearts = SaveDataClass::GetPowerHeart();
        ASSERT_TRUE(s.TapWhenReady(row.view, row.button)) << s.Ui().dump();
        const bool done = s.RunUntil([&] { return row.done(s, before); }, 60 * 12);
        EXPECT_TRUE(done) << s.Ui().dump();
        // The same board, not one more block launched; a new board launched nothing yet.
        if (before.level && Board() == before.level.Get()) {
            EXPECT_EQ(Board()->LaunchCount(), before.launches);
        } else if (Board()) {
            EXPECT_EQ(Board()->LaunchCount(), 0);
        }
    }
    Orvex::LinkOpener::SetLauncher({});
    EXPECT_EQ(opened.size(), 2u) << "rate and update open the store";
}

// A press that starts on a button and is dragged onto the board stays the button's: no aim, no launch,
// and no click either, since it was released off the button.
TEST(ButtonTap, APressOnAButtonKeepsItsDragAndRelease) {
    PlaySession s(12, AdsMode::Instant, "drag");
    ASSERT_TRUE(s.WaitForAim());
    auto bomb = s.Button("HUDView", "BtnBomb");
    ASSERT_TRUE(bomb);
    const auto& r = (*bomb)["rect"];
    const float x = r[0].get<float>() + r[2].get<float>() / 2, y = r[1].get<float>() + r[3].get<float>() / 2;
    const int launches = Board()->LaunchCount();
    s.Frame({"press " + std::to_string(x) + " " + std::to_string(y)});
    s.Frame({"drag 540 1300"});
    s.Frame({"release 540 1300"});
    s.Frames(30);
    EXPECT_EQ(Board()->LaunchCount(), launches);
    EXPECT_FALSE(Board()->IsInPower());

    // A press on the board aims and launches as before; the back key over the HUD does nothing.
    s.Frame({"back"});
    s.Frame({"press 540 1300"});
    s.Frame({"drag 700 1300"});
    s.Frame({"release 700 1300"});
    EXPECT_EQ(Board()->LaunchCount(), launches + 1);
    EXPECT_EQ(s.TopView("FOREGROUND"), "HUDView");
}

// An offer scheduled just before a loss opens over the end view. A player (and the bot) answers the
// offer on top first, then the end view; popping the end view by hand used to close the offer instead,
// leaving aiming blocked and the end view up for ever.
TEST(ButtonTap, AnOfferOverTheEndViewIsAnsweredFirst) {
    PlaySession s(13, AdsMode::Instant, "offer-over-end");
    Lose(s);
    OpenOffer(s);
    EXPECT_EQ(s.Ui()["views"]["FOREGROUND"], nlohmann::json({"HUDView", "WinView", "NewEmojiView"}));
    boot::Bot bot(1);
    for (int f = 0; f < 60 * 60 && !bot.Done(); ++f) {
        bot.BeforeFrame(s.World());
        s.Frame();
    }
    EXPECT_TRUE(bot.Done() && !bot.Failed()) << bot.Summary().dump();
    EXPECT_EQ(bot.Taps(), nlohmann::json({{"NewEmojiView", 1}, {"WinView", 1}}));
    EXPECT_EQ(bot.Launches(), 1);
    EXPECT_FALSE(Board()->IsShowingNewEmoji());
}

}  // namespace
