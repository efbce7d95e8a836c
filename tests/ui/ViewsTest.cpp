/*
 * Opens the game's own view templates through UIManager, taps their buttons at the laid-out
 * positions and checks labels, sprites, saved values, sounds, opened links and analytics. Every
 * test gets its own data folder, an in-memory store and a fixed random seed. Sounds, links and
 * warnings reach the fixture through global hooks and a log sink, while analytics are read back
 * from the file the game writes. Views take frames to show and hide, so tests step the world after
 * a push or a pop before they look at the layer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEventSystem.h"
#include "tests/support/TapNode.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "storage/OfflineData.h"
#include "storage/SaveDataClass.h"
#include "ui/BtnRV.h"
#include "ui/ConsentView.h"
#include "ui/HUDView.h"
#include "ui/HomeView.h"
#include "ui/NewEmojiView.h"
#include "ui/RateView.h"
#include "localization/Localization.h"
#include "ui/RegisterViewComponents.h"
#include "ui/UIManager.h"
#include "ui/UpdateView.h"
#include "ui/WinView.h"
#include "tests/support/TempPath.h"

namespace {

class ViewsTest : public ::testing::Test {
protected:
    // The order matters: folder, store, log sink and hooks all stand before the manager's template
    // is loaded, so that even its first messages and reads go to this test. The random seed is set
    // here as well, because views draw phrases and gifts from the global generator.
    void SetUp() override {
        dir = pd::test::TestTempPath("pd_views");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::paths::SetDataDir(dir.string());
        engine::paths::SetAssetRoots({PD_ASSETS_DIR, PD_GEN_ASSETS_DIR});
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        // The sink takes a plain function with a user pointer, so the lambda captures nothing and
        // gets the fixture back by a cast. The pointer stays registered until RemoveSink.
        sink = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
                // Only what the views and their templates report.
                if (level != engine::log::Level::Info && (tag == "[UI]" || tag == "[Template]"))
                    static_cast<ViewsTest*>(user)->warnings.push_back(std::string(tag) + " " + std::string(message));
            },
            this);
        UIManager::playSfx = [this](int id) { sfx.push_back(id); };
        views::openLink = [this](const std::string& url) { links.push_back(url); };
        engine::Random::Global().Seed(7);
        RegisterViewComponents();
        // Falls back to an empty table when the English texts can't be loaded.
        Localization::contents = TextTable::LoadPackaged("EN").value_or(TextTable{});
        world = std::make_unique<engine::World>();
        world->Instantiate(world->LoadTemplate("UI/UIManager").get());
        events = world->CreateNode("EventSystem")->AddComponent<engine::ui::UIEventSystem>();
        ui = UIManager::Instance();
        ASSERT_NE(ui, nullptr);
        world->RunFrame(0.02f);
    }
    // The world goes first, while the hooks and the sink can still take what its views do on the
    // way out. The hooks are global and capture this fixture, so they must be cleared before it is
    // gone.
    void TearDown() override {
        world.reset();
        UIManager::playSfx = nullptr;
        views::openLink = nullptr;
        engine::log::RemoveSink(sink);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The default of 20 frames is 0.4 s, the time tests give a closing view to play its hide
    // animation and leave.
    void Frames(int n = 20) {
        for (int i = 0; i < n; ++i) world->RunFrame(0.02f);
    }
    // Pushes a view and runs frames until its callback comes, up to 100 frames or 2 s, so it also
    // serves animated templates. Null means that the view never arrived or is of another type than
    // T.
    template <class T>
    T* Push(const std::string& name, UILayer layer = UILayer::FOREGROUND) {
        UIView* got = nullptr;
        ui->PushView("UI/Views/" + name, layer, [&](UIView* v) { got = v; });
        for (int i = 0; i < 100 && !got; ++i) world->RunFrame(0.02f);
        return dynamic_cast<T*>(got);
    }
    // Analytics events sent so far, in order.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        // The file holds one JSON object a line and does not exist before the first event, which
        // counts as no events. A line without "event" gives an empty name, and a malformed one
        // throws and fails the test.
        auto text = engine::paths::ReadFile(engine::paths::InDataDir("analytics.jsonl"));
        if (!text) return out;
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line).value("event", ""));
        return out;
    }
    // Reads the whole file again on each call. Tests that loop over cases delete the file between
    // them to start from 0.
    int CountEvent(const std::string& name) const {
        int n = 0;
        for (const auto& e : Events()) n += e == name;
        return n;
    }
    Plumdrop::Level* MakeLevel() { return world->CreateNode("Level")->AddComponent<Plumdrop::Level>(); }
    GameManager* MakeManager() { return world->CreateNode("GameManager")->AddComponent<GameManager>(); }
    Orvex::GameApplication* MakeServices() {
        return world->CreateNode("Services")->AddComponent<Orvex::GameApplication>();
    }
    static std::string Text(const engine::Ref<engine::ui::Label>& l) { return l ? l->Text() : "<none>"; }
    // Taps the centre of a node's laid-out rectangle `times` times within one frame, as a finger would.
    void Tap(engine::Node* node, int times = 1) { pd::test::TapNode(*world, *events, node, times); }
    void Tap(engine::Component* c, int times = 1) { Tap(c ? c->GetNode() : nullptr, times); }
    // Taps the view's button bound to `handler`; false when the view has none.
    bool TapButton(engine::Component* view, const char* handler, int times = 1) {
        engine::Node* found = nullptr;
        // Walks depth first, a node before its children, and keeps the first match.
        std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
            if (auto* b = n->GetComponent<engine::ui::Button>(); b && b->OnClickName() == handler && !found) found = n;
            for (engine::Node* c : n->Children()) walk(c);
        };
        walk(view->GetNode());
        if (!found) return false;
        Tap(found, times);
        // True says that the button was found and tapped, not that the view acted on it.
        return true;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::World> world;
    UIManager* ui = nullptr;
    int sink = 0;
    std::vector<std::string> warnings;
    std::vector<int> sfx;
    std::vector<std::string> links;
    engine::ui::UIEventSystem* events = nullptr;
};

// ------------------------------------------------------------------ templates

TEST_F(ViewsTest, EveryTemplateLoadsCompleteAndBindsOnlyKnownHandlers) {
    const struct {
        const char* name;
        UILayer layer;
    } cases[] = {{"HUDView", UILayer::FOREGROUND}, {"WinView", UILayer::FOREGROUND},
                 {"NewEmojiView", UILayer::FOREGROUND}, {"HomeView", UILayer::FOREGROUND},
                 {"RateView", UILayer::OVERLAY}, {"ATTView", UILayer::OVERLAY}, {"UpdateView", UILayer::OVERLAY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a warning is blamed on the template that caused it.
        warnings.clear();
        UIView* v = Push<UIView>(c.name, c.layer);
        ASSERT_NE(v, nullptr);
        // The message is built only when the check fails, so front() is never called on an empty
        // list.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        std::vector<engine::ui::Button*> buttons;
        v->GetNode()->GetComponentsInChildren(buttons, true);
        EXPECT_FALSE(buttons.empty());
        for (auto* b : buttons) {
            // A button without a handler only keeps its presses off the board (the mode badges).
            bool found = b->OnClickName().empty();
            // Looks for the handler on the button's own node and then on each ancestor. A nearer
            // table that lacks the name does not end the search.
            for (engine::Node* n = b->GetNode(); n && !found; n = n->Parent())
                if (auto* t = n->GetComponent<engine::ui::HandlerTable>()) found = t->HasHandler(b->OnClickName());
            EXPECT_TRUE(found) << b->GetNode()->Name() << " -> " << b->OnClickName();
        }
        // Each case must leave its layer empty for the next.
        ui->PopView(c.layer);
        Frames();
    }
}

TEST_F(ViewsTest, MissingReferenceIsLoggedOnceAndTheViewGoesOn) {
    // This HUD is built without a template, so all its references are unset. The calls below must
    // cope with that and still keep the level right: 200 is above the first goal of 110, which
    // gives level 2.
    auto* node = world->CreateNode("BareHUD");
    auto* hud = node->AddComponent<HUDView>();
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.find("'txtScore'") != std::string::npos; }),
              1);
    hud->OnScore(200);
    hud->OnCheckProgressBar(6);
    Frames(1);
    EXPECT_EQ(hud->CurrentLevel(), 2);
}

// ------------------------------------------------------------------ HUD

TEST_F(ViewsTest, HudLevelBarThresholdsAndOneLevelPerCall) {
    // The goal is 110 for level 1 and 160 for level 2, and only a score above it raises the level:
    // 110 fills the bar but stays at 1. The raising call still measures against the old goal, so
    // 111 shows a full bar and not 111 / 160. The next call uses the new goal, 115 / 160. One call
    // raises one level at most, however high the score, so 5000 has to come twice to reach level
    // 3.
    const struct {
        std::vector<int> scores;
        int level;
        float fill;
    } cases[] = {
        {{50}, 1, 50.0f / 110},  {{110}, 1, 1.0f},          {{111}, 2, 1.0f},
        {{111, 115}, 2, 115.0f / 160}, {{5000}, 2, 1.0f}, {{5000, 5000}, 3, 1.0f},
    };
    for (const auto& c : cases) {
        HUDView* hud = Push<HUDView>("HUDView");
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(Text(hud->txtCurrentLevel), "1");
        for (int s : c.scores) hud->OnScore(s);
        EXPECT_EQ(hud->CurrentLevel(), c.level);
        EXPECT_EQ(Text(hud->txtCurrentLevel), std::to_string(c.level));
        EXPECT_EQ(Text(hud->txtNextLevel), std::to_string(c.level + 1));
        EXPECT_FLOAT_EQ(hud->imgProgress->FillAmount(), c.fill);
        ui->PopView(UILayer::FOREGROUND);
        Frames();
    }
}

TEST_F(ViewsTest, HudBestScore) {
    HUDView* hud = Push<HUDView>("HUDView");
    ASSERT_NE(hud, nullptr);
    // The two spellings tell who wrote the text: "BEST:" comes with the view's opening, "Best:"
    // from OnScore.
    EXPECT_EQ(Text(hud->txtBestScore), "BEST: 0");
    EXPECT_EQ(Text(hud->txtScore), "0");
    // A restored board's score is shown at once but is not a new best: nothing is stored.
    hud->ShowScore(24);
    EXPECT_EQ(Text(hud->txtScore), "24");
    EXPECT_EQ(Text(hud->txtBestScore), "BEST: 0");
    EXPECT_FALSE(Orvex::OfflineData::ContainsKey("BESTSCORE"));
    hud->OnScore(32);
    EXPECT_EQ(Text(hud->txtBestScore), "Best: 32");
    EXPECT_EQ(Text(hud->txtScore), "32");
    ui->PopView(UILayer::FOREGROUND);
    Frames();
    // A later HUD starts with the stored best and never lowers it.
    hud = Push<HUDView>("HUDView");
    EXPECT_EQ(Text(hud->txtBestScore), "BEST: 32");
    // A score below the best rewrites the label with the stored 32 and leaves the saved value
    // alone.
    hud->OnScore(8);
    EXPECT_EQ(Text(hud->txtBestScore), "Best: 32");
    EXPECT_EQ(SaveDataClass::GetBestScore(), 32);
}

TEST_F(ViewsTest, HudPowerButtons) {
    // Without a level a press does nothing at all. With one, the use is logged even at a count of
    // 0, but the accept sound plays only if there is a power to spend.
    const struct {
        const char* handler;
        const char* event;
        int count;
        bool withLevel;
        bool click;
        int events;
    } cases[] = {
        {"OnBomb", "GAME_BOMB_USE", 0, true, false, 1},      {"OnBomb", "GAME_BOMB_USE", 3, true, true, 1},
        {"OnBomb", "GAME_BOMB_USE", 3, false, false, 0},     {"OnCombine", "GAME_HEART_USE", 0, true, false, 1},
        {"OnCombine", "GAME_HEART_USE", 1, true, true, 1},   {"OnCombine", "GAME_HEART_USE", 3, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " count " + std::to_string(c.count));
        // Events and sounds are counted per case, so both records start empty.
        std::filesystem::remove(engine::paths::InDataDir("analytics.jsonl"));
        sfx.clear();
        // Both powers get the same count, so one column of the table serves either button.
        SaveDataClass::SetPowerBomb(c.count);
        SaveDataClass::SetPowerHeart(c.count);
        HUDView* hud = Push<HUDView>("HUDView");
        ASSERT_NE(hud, nullptr);
        Frames(1);
        EXPECT_EQ(Text(hud->txtBomb), std::to_string(c.count));
        if (c.withLevel) hud->SetLevel(MakeLevel());
        EXPECT_TRUE(TapButton(hud, c.handler));
        EXPECT_EQ(std::count(sfx.begin(), sfx.end(), UIManager::SFX_UI_ACCEPT), c.click ? 1 : 0);
        EXPECT_EQ(CountEvent(c.event), c.events);
        // The gameplay spends powers, never the HUD.
        EXPECT_EQ(SaveDataClass::GetPowerBomb(), c.count);
        ui->PopView(UILayer::FOREGROUND);
        Frames();
    }
}

TEST_F(ViewsTest, HudStripPositions) {
    HUDView* hud = Push<HUDView>("HUDView");
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->imageProgress.size(), 5u);
    // Reads the strip's sprites in order, so that a whole row can be compared at once.
    auto strip = [&] {
        std::vector<std::string> out;
        for (auto& p : hud->imageProgress) out.push_back(p->img->Sprite());
        return out;
    };
    hud->SetSmallerID(1);
    // The strip runs from two below the given number to two above it. For 5 that is 3 to 7, with
    // the fifth emoji, the mouse, in the middle and in imgNewEmoji. SmallerID becomes the lowest
    // of these, 5 - 2 = 3.
    hud->OnCheckProgressBar(5);
    EXPECT_EQ(hud->SmallerID(), 3);
    EXPECT_EQ(hud->imgNewEmoji->Sprite(), "mouse");
    EXPECT_EQ(strip(), (std::vector<std::string>{"ladybird", "snail", "mouse", "hamster", "rabbit"}));
    // A marker that no redraw would write. It survives the next call, which shows that a 3 against
    // a stored 3 changes nothing.
    hud->imgNewEmoji->SetSprite("x");
    hud->OnCheckProgressBar(3);
    EXPECT_EQ(hud->SmallerID(), 3);
    EXPECT_EQ(hud->imgNewEmoji->Sprite(), "x");
    // Outside the list, and at 0 or below, the first emoji stands in.
    hud->OnForceUpdateProgress(0);
    EXPECT_EQ(strip(), (std::vector<std::string>{"microbe", "microbe", "microbe", "ant", "honeybee"}));
    hud->OnForceUpdateProgress(100);
    EXPECT_EQ(strip(), std::vector<std::string>(5, "microbe"));
}

TEST_F(ViewsTest, HudNewGameClosesItselfAndClearsTheSavedBoard) {
    Orvex::OfflineData::SetString("OFFLINE_LEVEL_SAVE", "{\"score\":4}");
    HUDView* hud = Push<HUDView>("HUDView");
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(TapButton(hud, "OnReplay"));
    // The default differs from the expected value, so an entry that was removed and not
    // overwritten would fail here.
    EXPECT_EQ(Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE", "unset"), "");
    EXPECT_TRUE(sfx.empty());
    Frames();
    EXPECT_TRUE(ui->IsLayerEmpty(UILayer::FOREGROUND));
    // Leaving home needs a level; without one the button does nothing.
    hud = Push<HUDView>("HUDView");
    EXPECT_TRUE(TapButton(hud, "ExitLevel"));
    Frames();
    EXPECT_EQ(ui->ViewCount(UILayer::FOREGROUND), 1u);
}

TEST_F(ViewsTest, HudModeDecorationsFollowTheGameMode) {
    GameManager* gm = MakeManager();
    // The mode is set before the push because the HUD picks its decorations as it opens. It finds
    // the manager by itself; nothing is handed over.
    gm->gameMode = GameManager::GameMode::LEVEL;
    HUDView* hud = Push<HUDView>("HUDView");
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->objLevel[0]->ActiveSelf());
    EXPECT_FALSE(hud->objProgress[0]->ActiveSelf());
    EXPECT_FALSE(hud->objQuest[0]->ActiveSelf());
    hud->OnDisableTutorial();
    EXPECT_FALSE(hud->objTutorial->ActiveSelf());
}

// ------------------------------------------------------------------ end of game

TEST_F(ViewsTest, WinViewClosesOnceAndContinuesOnlyAfterItsShowAnimation) {
    GameManager* gm = MakeManager();
    gm->isDebugMode = true;  // the continue button grants without an advert
    ASSERT_NE(Push<HUDView>("HUDView"), nullptr);
    UIView* got = nullptr;
    // Pushed by hand and not with Push, which would wait for the animation to end. Here the view
    // is needed in the middle of it, so it is looked up by type while got is still null.
    ui->PushView("UI/Views/WinView", UILayer::FOREGROUND, [&](UIView* v) { got = v; });
    auto* win = world->FindObjectOfType<WinView>();
    ASSERT_NE(win, nullptr);
    Tap(win->btnRV.Get());  // still showing
    EXPECT_EQ(CountEvent("GAME_END_CONTINUE"), 0);
    for (int i = 0; i < 100 && !got; ++i) world->RunFrame(0.02f);
    EXPECT_EQ(std::count(sfx.begin(), sfx.end(), WinView::SFX_GAMEOVER), 1);
    const std::string title = Text(win->txtTitle);
    // One of the closing phrases, in English here.
    EXPECT_FALSE(title.empty());
    // A title that starts with the key's prefix would mean the text lookup had found nothing and
    // shown the key itself.
    EXPECT_EQ(title.rfind("ENDING_PHRASE_", 0), std::string::npos) << title;

    // Two taps in one frame both reach the handler and both are logged, but the view may close
    // only once. A second pop would take the HUD beneath it.
    ASSERT_TRUE(TapButton(win, "OnReplay", 2));
    EXPECT_EQ(CountEvent("GAME_END_NEWGAME"), 2);
    Frames();
    EXPECT_EQ(ui->ViewCount(UILayer::FOREGROUND), 1u);  // the HUD stays
}

TEST_F(ViewsTest, WinViewContinueWithoutLevelClearsTheSavedBoard) {
    Orvex::OfflineData::SetString("OFFLINE_LEVEL_SAVE", "{\"score\":4}");
    // There is no level in the world here. Continuing then has no game to go back to, so it
    // empties the saved board, logs the press and closes.
    WinView* win = Push<WinView>("WinView");
    ASSERT_NE(win, nullptr);
    win->OnSetScore(1234);
    EXPECT_EQ(Text(win->txtScore), "1234");
    win->OnContinuePlay();
    EXPECT_EQ(Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE", "unset"), "");
    EXPECT_EQ(CountEvent("GAME_END_CONTINUE"), 1);
    EXPECT_TRUE(win->IsClosing());
}

TEST_F(ViewsTest, PhraseNumberCoversOneToFortyThree) {
    engine::Random r(11);
    int lo = 100, hi = 0;
    // 5000 draws give each of the 43 numbers about 116 chances, so both ends turn up, and the
    // fixed seed makes every run the same. The range includes 1 and kPhraseCount.
    for (int i = 0; i < 5000; ++i) {
        const int n = WinView::DrawPhrase(r);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, WinView::kPhraseCount);
}

// ------------------------------------------------------------------ new-emoji offer

TEST_F(ViewsTest, OfferGiftOddsFiveInNine) {
    engine::Random r(3);
    int hearts = 0;
    const int n = 9000;
    for (int i = 0; i < n; ++i) hearts += NewEmojiView::DrawHeart(r);
    // 9000 × 5 / 9 is 5000 hearts expected. The spread of such a count is about 47, so 150 allows
    // a little over three times that.
    EXPECT_NEAR(hearts, n * 5 / 9, 150);
}

TEST_F(ViewsTest, OfferDebugModeGrantsExactlyTwo) {
    GameManager* gm = MakeManager();
    Plumdrop::Level* level = MakeLevel();
    // The gift is drawn from the global generator, so each seed makes its own draw, and the checks
    // follow whichever gift came. Powers, flags and the analytics file are put back in each pass,
    // since the view, the store and the log outlive a single draw.
    for (int seed = 1; seed <= 6; ++seed) {
        engine::Random::Global().Seed(uint64_t(seed));
        SaveDataClass::SetPowerBomb(5);
        SaveDataClass::SetPowerHeart(5);
        // The pass before left debug mode on. It is off while the view opens and switched on just
        // before the taps, so that they grant without an advert.
        gm->isDebugMode = false;
        level->SetShowNewEmoji(true);
        UIView* got = nullptr;
        ui->PushView("UI/Views/NewEmojiView", UILayer::FOREGROUND, [&](UIView* v) { got = v; });
        auto* offer = world->FindObjectOfType<NewEmojiView>();
        ASSERT_NE(offer, nullptr);
        gm->isDebugMode = true;
        Tap(offer->btnRV.Get());  // before the show animation ends: ignored
        // 5 + 5 = 10 shows that the early tap granted neither power.
        EXPECT_EQ(SaveDataClass::GetPowerHeart() + SaveDataClass::GetPowerBomb(), 10);
        for (int i = 0; i < 100 && !got; ++i) world->RunFrame(0.02f);
        // The level has to be linked before the tap, as the view clears the level's new-emoji flag
        // when it grants.
        offer->SetLevel(level);
        const bool heart = offer->IsHeart();
        EXPECT_EQ(offer->imgGift->Sprite(), heart ? "heart" : "bomb");
        Tap(offer->btnRV.Get());
        // The drawn power goes from 5 to 7 and the other stays at 5.
        EXPECT_EQ(SaveDataClass::GetPowerHeart(), heart ? 7 : 5);
        EXPECT_EQ(SaveDataClass::GetPowerBomb(), heart ? 5 : 7);
        EXPECT_EQ(CountEvent(heart ? "RV_POWER_MORE_HEART" : "RV_POWER_MORE_BOMB"), 1);
        EXPECT_FALSE(level->IsShowingNewEmoji());
        Frames();
        EXPECT_TRUE(ui->IsLayerEmpty(UILayer::FOREGROUND));
        std::filesystem::remove(engine::paths::InDataDir("analytics.jsonl"));
    }
}

TEST_F(ViewsTest, OfferAdvertNotWatchedGrantsNothing) {
    MakeManager();
    // GameApplication is the source of adverts, so it must exist before the view opens. Until an
    // advert is ready the button shows its loading mark and ignores taps.
    MakeServices();
    NewEmojiView* offer = Push<NewEmojiView>("NewEmojiView");
    ASSERT_NE(offer, nullptr);
    BtnRV* btn = offer->btnRV.Get();
    EXPECT_TRUE(btn->objLoading->ActiveSelf());
    EXPECT_FALSE(btn->objVideo->ActiveSelf());
    Tap(btn);  // nothing loaded: ignored
    EXPECT_EQ(CountEvent("RV_COMPLETE_BTN_REWARED"), 0);
    // Calls by hand the update that tells the button to look again for an advert; only after it
    // does the button change to its video mark.
    btn->OnRVUpdate();
    EXPECT_TRUE(btn->objVideo->ActiveSelf());
    Tap(btn);  // this platform closes every advert unwatched
    // The event is logged even though the advert was not watched, so it is the powers that show
    // whether anything was granted. 5 is what a fresh store starts with.
    EXPECT_EQ(CountEvent("RV_COMPLETE_BTN_REWARED"), 1);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), 5);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), 5);
    // After the failed advert the button goes back to loading, and the offer stays open for
    // another try.
    EXPECT_TRUE(btn->objLoading->ActiveSelf());
    EXPECT_FALSE(btn->IsRVReady());
    Frames();
    EXPECT_EQ(ui->ViewCount(UILayer::FOREGROUND), 1u);
}

TEST_F(ViewsTest, OfferNextClosesOnceAndFreesAiming) {
    MakeServices();
    Plumdrop::Level* level = MakeLevel();
    level->SetShowNewEmoji(true);
    NewEmojiView* offer = Push<NewEmojiView>("NewEmojiView");
    ASSERT_NE(offer, nullptr);
    offer->SetLevel(level);
    ASSERT_TRUE(TapButton(offer, "OnNext"));
    // A second close while the first is still running must do nothing more. The level's flag is
    // checked before any further frames, because aiming is freed at the press and not when the
    // hide animation ends.
    offer->OnClose();
    EXPECT_FALSE(level->IsShowingNewEmoji());
    Frames();
    EXPECT_TRUE(ui->IsLayerEmpty(UILayer::FOREGROUND));
}

// ------------------------------------------------------------------ home, rating

TEST_F(ViewsTest, HomeModes) {
    GameManager* gm = MakeManager();
    HomeView* home = Push<HomeView>("HomeView");
    ASSERT_NE(home, nullptr);
    // Three of the buttons set a mode of their own, and PlayGame keeps the one it finds, which is
    // why it is tried from two modes. One view serves all rows, since none of these presses closes
    // it.
    const struct {
        GameManager::GameMode before;
        const char* handler;
        GameManager::GameMode after;
    } cases[] = {
        {GameManager::GameMode::PROGRESS, "PlayGameQuest", GameManager::GameMode::QUEST},
        {GameManager::GameMode::PROGRESS, "PlayGameLevel", GameManager::GameMode::LEVEL},
        {GameManager::GameMode::QUEST, "PlayGameProgress", GameManager::GameMode::PROGRESS},
        {GameManager::GameMode::PROGRESS, "PlayGame", GameManager::GameMode::PROGRESS},
        {GameManager::GameMode::LEVEL, "PlayGame", GameManager::GameMode::LEVEL},
    };
    for (const auto& c : cases) {
        gm->gameMode = c.before;
        EXPECT_TRUE(TapButton(home, c.handler));
        EXPECT_EQ(gm->gameMode, c.after) << c.handler;
    }
}

TEST_F(ViewsTest, RateTwiceOpensTheStoreTwice) {
    RateView* rate = Push<RateView>("RateView", UILayer::OVERLAY);
    ASSERT_NE(rate, nullptr);
    // Each TapButton runs a frame, so these are two separate presses. Both count in full, with
    // link, event and sound, because rating does not close the view; only OnClose does.
    EXPECT_TRUE(TapButton(rate, "OnRatingButtonPressed"));
    EXPECT_TRUE(TapButton(rate, "OnRatingButtonPressed"));
    // The hook records the address, so no browser is opened.
    EXPECT_EQ(links, (std::vector<std::string>(2, "https://play.google.com/store/apps/details?id=com.plumdrop.game")));
    EXPECT_EQ(CountEvent("press_rating"), 2);
    EXPECT_EQ(std::count(sfx.begin(), sfx.end(), UIManager::SFX_UI_ACCEPT), 2);
    EXPECT_EQ(ui->ViewCount(UILayer::OVERLAY), 1u);
    EXPECT_TRUE(TapButton(rate, "OnClose"));
    Frames();
    EXPECT_TRUE(ui->IsLayerEmpty(UILayer::OVERLAY));
}

TEST_F(ViewsTest, ConsentRequestsThenRunsTheCallbackAndCloses) {
    auto* services = MakeServices();
    ATTView* att = Push<ATTView>("ATTView", UILayer::OVERLAY);
    ASSERT_NE(att, nullptr);
    int calls = 0;
    // The callback is set after the view has been shown. It has run once by the time the tap's
    // frame is over, before the view has left its layer.
    att->callback = [&] { ++calls; };
    EXPECT_TRUE(TapButton(att, "OnTrackingEnable"));
    EXPECT_EQ(calls, 1);
    EXPECT_NE(services->GetAuthorizationTrackingStatus(), Orvex::AuthorizationTrackingStatus::NOT_DETERMINED);
    Frames();
    EXPECT_TRUE(ui->IsLayerEmpty(UILayer::OVERLAY));
}

TEST_F(ViewsTest, UpdateButtonOpensTheStore) {
    UpdateView* upd = Push<UpdateView>("UpdateView", UILayer::OVERLAY);
    ASSERT_NE(upd, nullptr);
    // One press gives one link and one event; only the number of links is checked, not where they
    // lead.
    EXPECT_TRUE(TapButton(upd, "OnUpdateButtonPressed"));
    EXPECT_EQ(links.size(), 1u);
    EXPECT_EQ(CountEvent("press_update_game"), 1);
}

}  // namespace
