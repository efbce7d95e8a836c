// The settings view in the running game, pressed through the scripted input path: the switches, the
// other buttons, and the hidden Morse entry of the debug code with its timing rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/SoundSystem.h"
#include "engine/console/CommandRegistry.h"
#include "engine/core/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/EventListener.h"
#include "game/GameManager.h"
#include "localization/ThemeController.h"
#include "services/BuildInfo.h"
#include "services/GameApplication.h"
#include "services/ads/AdView.h"
#include "storage/OfflineData.h"
#include "tests/e2e/PlaySession.h"
#include "ui/CustomizeButton.h"
#include "ui/LanguagesView.h"
#include "ui/RegisterViewComponents.h"
#include "ui/SettingView.h"
#include "ui/StatusImage.h"
#include "ui/UIManager.h"

namespace {

using pdtest::PlaySession;

// Null when no UIManager exists, so callers assert the result before they read the view's fields.
SettingView* Settings() {
    UIManager* ui = UIManager::Instance();
    return ui ? ui->GetActiveView<SettingView>(UILayer::FOREGROUND) : nullptr;
}

// Takes the text from a fresh state dump, first match by view and name. A label that is not in the
// dump gives an empty string, so comparing with a non-empty text fails instead of throwing.
std::string LabelText(PlaySession& s, const std::string& view, const std::string& name) {
    const auto ui = s.Ui();
    for (const auto& l : ui["labels"])
        if (l["view"] == view && l["name"] == name) return l["text"];
    return {};
}

// The console command registry and the link hook are process-wide, so both are reset around each
// test. The session is a local of the test body and is gone before TearDown runs, which keeps the
// hook in place for the session's whole life.
class SettingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::console::CommandRegistry::Shared().Clear();
        // Links land in `opened` instead of leaving the process. The lambda holds `this`, so
        // TearDown has to clear the hook before the fixture goes.
        views::openLink = [this](const std::string& url) { opened.push_back(url); };
    }
    void TearDown() override {
        views::openLink = nullptr;
        engine::console::CommandRegistry::Shared().Clear();
    }
    // Gear on the HUD, then waits until the settings view takes presses.
    static void OpenSettings(PlaySession& s) {
        ASSERT_TRUE(s.TapWhenReady("HUDView", "BtnSetting"));
        // Waits for both the close button and the manager, because the tests go on with Tap, which
        // does not wait and returns false on a button that takes no input.
        ASSERT_TRUE(s.RunUntil([&] {
            auto b = s.Button("SettingView", "BtnClose");
            return b && (*b)["takesInput"].get<bool>() && UIManager::Instance()->IsReady();
        }));
    }
    std::vector<std::string> opened;
};

}  // namespace

// One session walks through the buttons, and the order matters: the theme is switched before the
// picker and the banner are compared with it, and Home comes last because it takes the settings
// view away.
TEST_F(SettingViewTest, EveryButtonDoesItsJob) {
    PlaySession s(21, Orvex::AdsMode::Normal, "settings");
    ASSERT_TRUE(s.WaitForAim());
    OpenSettings(s);
    SettingView* view = Settings();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LabelText(s, "SettingView", "Version"),
              std::string("v") + Orvex::BuildVersion() + "(" + Orvex::BuildNumber() + ")");

    SoundSystem* sound = SoundSystem::Instance();
    ASSERT_NE(sound, nullptr);
    // The checks below expect the first tap to switch music off, so it has to start on.
    ASSERT_TRUE(sound->IsMusicEnable());
    ASSERT_TRUE(s.Tap("SettingView", "BtnMusic"));
    EXPECT_FALSE(sound->IsMusicEnable());
    EXPECT_FALSE(view->musicImg->objActive->ActiveSelf());
    EXPECT_TRUE(view->musicImg->objInActive->ActiveSelf());
    // One switch governs effects and ambience together; the second tap shows it goes back on.
    ASSERT_TRUE(s.Tap("SettingView", "BtnSfx"));
    EXPECT_FALSE(sound->IsSFXEnable());
    EXPECT_FALSE(sound->IsAmbEnable());
    EXPECT_TRUE(view->sfxImg->objInActive->ActiveSelf());
    ASSERT_TRUE(s.Tap("SettingView", "BtnSfx"));
    EXPECT_TRUE(sound->IsSFXEnable());

    int themeChanges = 0;
    // Counts the event itself, so a tap that raised it twice would fail even if the theme ended up
    // right.
    EventListener::Instance()->ThemeChangeEvents.Add(EventHandler::Of(&themeChanges, 1, [&] { ++themeChanges; }));
    ThemeController* theme = ThemeController::Instance();
    ASSERT_NE(theme, nullptr);
    const bool dark = theme->IsDarkTheme();
    ASSERT_TRUE(s.Tap("SettingView", "BtnTheme"));
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(theme->IsDarkTheme(), !dark) << "the button changes the theme";
    // The stored flag is compared with the value from before the tap, not the live one: starting
    // light, the live theme is now dark while the store is expected to hold false.
    EXPECT_EQ(Orvex::OfflineData::GetBool(ThemeController::OFFLINETHEMESDARKETTING), dark) << "stored as before";

    // The configuration names no chat link: the built-in one opens; a non-web link never does.
    ASSERT_TRUE(s.Tap("SettingView", "BtnChat"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://discord.gg/plumdrop"}));
    // The link is changed on the running GameManager, and the next tap is expected to use it
    // without the view being reopened. After this one the list must still hold a single entry.
    GameManager::Instance()->discordLink = "file:///etc/passwd";
    ASSERT_TRUE(s.Tap("SettingView", "BtnChat"));
    EXPECT_EQ(opened.size(), 1u);
    GameManager::Instance()->discordLink = "https://chat.example/invite";
    ASSERT_TRUE(s.Tap("SettingView", "BtnChat"));
    EXPECT_EQ(opened.back(), "https://chat.example/invite");

    // The language picker goes on top of the settings view, its buttons and the banner in the theme just
    // chosen: each button in its own state's colours (the current language, the others).
    ASSERT_TRUE(s.Tap("SettingView", "BtnLanguage"));
    ASSERT_TRUE(s.RunUntil([&] { return s.TopView("FOREGROUND") == "LanguagesView" && UIManager::Instance()->IsReady(); }));
    auto* picker = UIManager::Instance()->GetActiveView<LanguagesView>(UILayer::FOREGROUND);
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->Buttons().size(), 11u);
    int current = 0;
    for (const auto& ref : picker->Buttons()) {
        CustomizeButton* b = ref.Get();
        ASSERT_TRUE(b && b->CustomButton && b->ButtonText);
        // Index 0 holds the colours of an enabled button, index 1 those of a disabled one, for the
        // button and its text alike. Counting the enabled ones shows below that exactly one
        // language is current.
        const size_t state = b->Enabled() ? 0 : 1;
        current += b->Enabled();
        EXPECT_EQ(b->CustomButton->GetColor(), theme->getColorByID(b->sttColorID.at(state))) << b->GetNode()->Name();
        EXPECT_EQ(b->ButtonText->GetColor(), theme->getColorByID(b->sttTextColorID.at(state))) << b->GetNode()->Name();
    }
    EXPECT_EQ(current, 1);
    engine::Node* banner = Orvex::GameApplication::Instance()->BannerStrip();
    // A missing banner and a banner without its strip both end as null here, so one assert covers
    // the two.
    engine::Node* strip = banner ? banner->FindDescendant("Strip") : nullptr;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetComponent<engine::ui::Image>()->GetColor(), theme->getColorByID(ThemeColorID::BACKGROUND_HARD));
    ASSERT_TRUE(s.TapWhenReady("LanguagesView", "BtnClose"));  // the back key does nothing there
    ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("LanguagesView") && UIManager::Instance()->IsReady(); }));
    EXPECT_EQ(s.TopView("FOREGROUND"), "SettingView");

    // Home: the settings view goes, the home view comes over the running board.
    ASSERT_TRUE(s.Tap("SettingView", "BtnHome"));
    ASSERT_TRUE(s.RunUntil([&] { return s.TopView("FOREGROUND") == "HomeView" && UIManager::Instance()->IsReady(); }));
    EXPECT_FALSE(s.ViewOpen("SettingView"));
    // Going home leaves the board alive under the home view.
    EXPECT_NE(PlaySession::Board(), nullptr);
}

TEST_F(SettingViewTest, RestartShowsAnInterstitialThenANewBoard) {
    PlaySession s(22, Orvex::AdsMode::Normal, "settings-restart");
    ASSERT_TRUE(s.WaitForAim());
    // One launch so there is a saved board to clear.
    s.TapAt(560, 1300);
    // Without a save written first, the check for an empty save at the end would pass even if the
    // restart cleared nothing.
    ASSERT_TRUE(s.RunUntil([] { return !Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE").empty(); }));
    ASSERT_TRUE(s.WaitForAim());
    OpenSettings(s);
    ASSERT_TRUE(s.Tap("SettingView", "BtnRestart"));
    // The view closes at once; the board restarts when the advert closes.
    ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("SettingView"); }, 120));
    Orvex::GameApplication* app = Orvex::GameApplication::Instance();
    ASSERT_NE(app->CurrentAdvert(), nullptr) << "an interstitial is on screen";
    EXPECT_FALSE(Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE").empty()) << "not restarted before it closes";
    ASSERT_TRUE(s.TapWhenReady("AdInterstitial", "BtnClose"));
    // Five seconds at 60 frames each. The save is read right after the advert is gone, before
    // waiting for the new board.
    ASSERT_TRUE(s.RunUntil([&] { return app->CurrentAdvert() == nullptr; }, 60 * 5));
    EXPECT_EQ(Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE"), "");
    ASSERT_TRUE(s.WaitForAim());
}

// Three close requests in three consecutive frames, two taps and the back key, must count as one.
TEST_F(SettingViewTest, CloseTwicePopsOnceWithOneCloseSound) {
    PlaySession s(23, Orvex::AdsMode::Instant, "settings-close");
    ASSERT_TRUE(s.WaitForAim());
    OpenSettings(s);
    std::vector<int> sfx;
    auto previous = UIManager::playSfx;
    // Records each sound id and still passes it on, so the real sound system goes on playing. The
    // hook is static and refers to locals, so it is put back before the test ends.
    UIManager::playSfx = [&](int id) {
        sfx.push_back(id);
        if (previous) previous(id);
    };
    auto b = s.Button("SettingView", "BtnClose");
    ASSERT_TRUE(b);
    const auto& r = (*b)["rect"];
    // A fixed point 10 pixels inside the button's corner. Tap would refuse the second press once
    // the button stops taking input, while raw coordinates send it regardless.
    const std::string at = std::to_string(r[0].get<float>() + 10) + " " + std::to_string(r[1].get<float>() + 10);
    s.Frame({"tap " + at});
    s.Frame({"tap " + at});
    s.Frame({"back"});
    s.Frames(30);
    UIManager::playSfx = previous;
    EXPECT_EQ(std::count(sfx.begin(), sfx.end(), 14), 1) << "UI_BACK once";
    // A second pop would have taken the HUD away as well.
    EXPECT_EQ(s.TopView("FOREGROUND"), "HUDView");
}

// The hidden entry, driven by taps on the two switches at chosen frames (60 per second).
TEST_F(SettingViewTest, MorseEntryFollowsItsTimingRules) {
    PlaySession s(24, Orvex::AdsMode::Instant, "settings-morse");
    ASSERT_TRUE(s.WaitForAim());
    GameManager* gm = GameManager::Instance();
    // The tap's own frame counts: 20 means 19 idle frames and the tap in the 20th. A wait of 45
    // runs 45 frames.
    struct Step {
        int atFrame;   // frames after the previous step
        char key;      // 'm' music (dash), 's' sound (dot), 0 only waits
    };
    // In `signal`, '0' stands for a dot and '1' for a dash, the same digits as the keys of the
    // Morse table.
    struct Case {
        const char* what;
        std::string code;
        std::vector<Step> steps;
        std::string word;    // decoded word afterwards
        std::string signal;  // pending letter afterwards
        bool armed;
    };
    // The second runs from a letter's first symbol: in the first case the dash is only 45 frames
    // old, but the dot is 65, so "01" becomes a; in the next the dot is 50 frames old and the
    // letter still pends. The idle limit runs from the decoding instead: 66 + 290 = 356 frames
    // after the press, but under 300 after the letter was decoded, "e" is still there. The last
    // case must stay last, as the debug button below needs the armed state.
    const std::vector<Case> cases = {
        {"dot then dash within a second decodes a", "ab", {{0, 's'}, {20, 'm'}, {45, 0}}, "a", "", false},
        {"not decoded before a second", "ab", {{0, 's'}, {20, 'm'}, {30, 0}}, "", "01", false},
        {"a symbol after a second starts the next letter", "eee", {{0, 's'}, {66, 's'}, {66, 0}}, "ee", "", false},
        {"six presses drop the letter and the word", "eee",
         {{0, 's'}, {66, 's'}, {4, 'm'}, {4, 's'}, {4, 'm'}, {4, 's'}, {4, 'm'}}, "", "", false},
        {"a pattern outside the table drops the word", "eee", {{0, 's'}, {66, 's'}, {4, 'm'}, {4, 's'}, {4, 'm'}, {66, 0}},
         "", "", false},
        {"a wrong letter drops the word", "eee", {{0, 's'}, {66, 'm'}, {66, 0}}, "", "", false},
        {"five idle seconds drop a partial code", "eee", {{0, 's'}, {66, 0}, {60 * 5 - 10, 0}}, "e", "", false},
        {"... and at five seconds it is gone", "eee", {{0, 's'}, {66, 0}, {60 * 5 + 2, 0}}, "", "", false},
        {"an empty code never matches", "", {{0, 's'}, {66, 0}}, "", "", false},
        {"a wrong letter restarts from the first", "et", {{0, 'm'}, {66, 's'}, {66, 'm'}, {66, 0}}, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gm->SetDebugCode(c.code);
        OpenSettings(s);
        SettingView* view = Settings();
        ASSERT_NE(view, nullptr);
        // Read anew for each case, since the presses of earlier cases may have left music
        // switched. The Morse presses still work the switch: three dashes flip it, two leave it as
        // it was.
        const bool music = SoundSystem::Instance()->IsMusicEnable();
        int musicPresses = 0;
        for (const Step& st : c.steps) {
            s.Frames(std::max(0, st.atFrame - 1));
            if (st.key == 0) {
                s.Frame();
                continue;
            }
            ASSERT_TRUE(s.Tap("SettingView", st.key == 'm' ? "BtnMusic" : "BtnSfx"));
            musicPresses += st.key == 'm';
        }
        EXPECT_EQ(view->CurrentCheatWord(), c.word);
        EXPECT_EQ(view->CurrentCheatSignal(), c.signal);
        EXPECT_EQ(gm->IsDebugMode(), c.armed);
        EXPECT_EQ(SoundSystem::Instance()->IsMusicEnable(), musicPresses % 2 ? !music : music) << "each press switches";
        if (c.armed) {
            EXPECT_TRUE(Orvex::GameApplication::Instance()->IsDebugMode());
            EXPECT_EQ(LabelText(s, "SettingView", "Version"), "Cheat Activated");
        }
        ASSERT_TRUE(s.Tap("SettingView", "BtnClose"));
        ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("SettingView") && UIManager::Instance()->IsReady(); }));
    }
    // Armed: the HUD shows its debug button, which opens the debug view for this HUD.
    ASSERT_TRUE(s.TapWhenReady("HUDView", "BtnDebug"));
    ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen("DebugView") && UIManager::Instance()->IsReady(); }));
}

// 26 letters and 10 digits. "0101" must be absent, because the timing test uses it as its pattern
// outside the table.
TEST(MorseTable, HoldsTheThirtySixItuCodes) {
    const auto& m = SettingView::MorseCodeMap();
    EXPECT_EQ(m.size(), 36u);
    EXPECT_EQ(m.at("01"), 'a');
    EXPECT_EQ(m.at("1"), 't');
    EXPECT_EQ(m.at("11111"), '0');
    EXPECT_EQ(m.at("0110"), 'p');
    EXPECT_EQ(m.at("100"), 'd');
    EXPECT_EQ(m.at("1100"), 'z');
    EXPECT_EQ(m.at("00111"), '2');
    EXPECT_EQ(m.count("0101"), 0u);
}

// Every button of the view lies on screen and takes a press, from a small phone to a large tablet.
TEST_F(SettingViewTest, ButtonsFitAndAnswerFrom360x640To1440x2560) {
    PlaySession s(25, Orvex::AdsMode::Instant, "settings-sizes");
    ASSERT_TRUE(s.WaitForAim());
    OpenSettings(s);
    const std::vector<std::string> names = {"BtnClose", "BtnMusic", "BtnSfx", "BtnLanguage",
                                            "BtnTheme", "BtnChat",  "BtnHome", "BtnRestart"};
    // Portrait sizes from narrow to nearly square, set on one open view, so the layout has to
    // follow a resize rather than only a fresh start.
    for (const engine::Vec2 size : {engine::Vec2{360, 640}, engine::Vec2{1440, 2560}, engine::Vec2{1080, 1440},
                                    engine::Vec2{720, 1600}}) {
        SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
        s.World().GetInput().SetScreenSize(size);
        s.Frames(2);
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            auto b = s.Button("SettingView", name);
            ASSERT_TRUE(b);
            EXPECT_TRUE((*b)["takesInput"].get<bool>());
            // The rectangle is x, y, width and height in screen pixels. The size limit below
            // scales with the screen: 18 pixels at 360x640, 72 at 1440x2560.
            const auto& r = (*b)["rect"];
            EXPECT_GE(r[0].get<float>(), 0);
            EXPECT_GE(r[1].get<float>(), 0);
            EXPECT_LE(r[0].get<float>() + r[2].get<float>(), size.x);
            EXPECT_LE(r[1].get<float>() + r[3].get<float>(), size.y);
            // A finger-sized target: at least 5% of the shorter side.
            EXPECT_GE(std::min(r[2].get<float>(), r[3].get<float>()), 0.05f * std::min(size.x, size.y));
        }
    }
}
