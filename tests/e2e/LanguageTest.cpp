// Languages in the running game: a desktop set to Japanese gets the HUD and the end view in Japanese,
// in the Japanese font; the picker, reached from the settings view by taps, switches the whole game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/Label.h"
#include "localization/Localization.h"
#include "storage/OfflineData.h"
#include "storage/StoreKeys.h"
#include "tests/e2e/PlaySession.h"
#include "tests/support/DesktopLanguage.h"
#include "ui/UIManager.h"

namespace {

using pdtest::PlaySession;

using pd::test::DesktopLanguage;

// Returns the first match. A missing label gives a text naming the view and label, so a failed
// comparison says what was not found.
std::string LabelText(PlaySession& s, const std::string& view, const std::string& name) {
    const auto ui = s.Ui();
    for (const auto& l : ui["labels"])
        if (l["view"] == view && l["name"] == name) return l["text"];
    return "<no label " + view + "/" + name + ">";
}

// Fonts of the visible labels of a view.
std::vector<std::string> FontsOf(PlaySession& s, const std::string& viewName) {
    std::vector<std::string> fonts;
    UIManager* ui = UIManager::Instance();
    // Goes through every UI layer, as the caller does not say which one holds the view. Labels
    // without text are skipped, since their font shows nowhere. A view that is not open gives an
    // empty list, over which a loop checks nothing, so callers first make sure it is on screen.
    for (int l = 0; ui && l < int(UILayer::COUNT); ++l)
        for (const auto& ref : ui->Views(UILayer(l)))
            if (const UIView* v = ref.Get(); v && v->GetNode()->Name() == viewName) {
                std::vector<engine::ui::Label*> labels;
                v->GetNode()->GetComponentsInChildren(labels, false);
                for (auto* label : labels)
                    if (!label->Text().empty()) fonts.push_back(label->Font());
            }
    (void)s;
    return fonts;
}

}  // namespace

TEST(LanguageGame, JapaneseDesktopGetsAJapaneseHudAndEndView) {
    // Declared before the session so that the language is set when the game starts and outlasts
    // it: locals are destroyed in reverse order.
    DesktopLanguage lang("ja_JP.UTF-8");
    PlaySession s(31, Orvex::AdsMode::Instant, "lang-jp");
    ASSERT_TRUE(s.WaitForAim());
    EXPECT_EQ(Localization::Instance()->CurrentLanguage(), "JP");
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // score after it open.
    EXPECT_EQ(LabelText(s, "HUDView", "TxtBest").rfind("ベスト: ", 0), 0u);
    const auto ui = s.Ui();
    int hudTexts = 0;
    for (const auto& l : ui["labels"])
        if (l["view"] == "HUDView") {
            const std::string t = l["text"];
            // Numbers aside, no label of the HUD is left in English.
            if (t.find_first_not_of("0123456789 ") == std::string::npos) continue;
            // Counted so that the loop cannot pass merely because it met no text.
            ++hudTexts;
            // Only lower-case letters are looked for; a label in capitals would pass.
            EXPECT_EQ(t.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << t;
        }
    EXPECT_GE(hudTexts, 2);
    for (const auto& f : FontsOf(s, "HUDView")) EXPECT_EQ(f, "mplus1-regular");

    // A slow launch rests in the lose margin: the end view comes, in Japanese.
    PlaySession::Board()->launchSpeed = 1.0f;
    // Press and release are at the same point in separate frames, which makes a launch without a
    // drag.
    s.Frame({"press 540 1300"});
    s.Frame({"release 540 1300"});
    ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen("WinView") && UIManager::Instance()->IsReady(); }));
    EXPECT_EQ(LabelText(s, "WinView", "ScoreCaption"), "スコア");
    EXPECT_EQ(LabelText(s, "WinView", "BtnContinueText"), "つづける");
    EXPECT_EQ(LabelText(s, "WinView", "BtnNewGameText"), "新しいゲーム");
    EXPECT_EQ(LabelText(s, "WinView", "Best").rfind("ベスト: ", 0), 0u);
    const std::string phrase = LabelText(s, "WinView", "Title");
    // The key itself is all capitals, so the lower-case check below would not notice an
    // untranslated title.
    EXPECT_EQ(phrase.find("ENDING_PHRASE"), std::string::npos);
    EXPECT_EQ(phrase.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << phrase;
    for (const auto& f : FontsOf(s, "WinView")) EXPECT_EQ(f, "mplus1-regular");
}

TEST(LanguageGame, PickerFromTheSettingsSwitchesTheWholeGame) {
    // The game starts in English, which makes EN the current language when the picker is tried
    // below.
    DesktopLanguage lang("en_GB.UTF-8");
    PlaySession s(32, Orvex::AdsMode::Instant, "lang-pick");
    ASSERT_TRUE(s.WaitForAim());
    ASSERT_TRUE(s.TapWhenReady("HUDView", "BtnSetting"));
    ASSERT_TRUE(s.TapWhenReady("SettingView", "BtnLanguage"));
    ASSERT_TRUE(s.RunUntil([&] {
        auto b = s.Button("LanguagesView", "RU");
        return b && (*b)["takesInput"].get<bool>() && UIManager::Instance()->IsReady();
    }));
    // Each language's own name on its button; the back key and the current language do nothing.
    EXPECT_EQ(LabelText(s, "LanguagesView", "Name").empty(), false);
    const auto ui = s.Ui();
    std::vector<std::string> names;
    for (const auto& l : ui["labels"])
        if (l["view"] == "LanguagesView" && l["name"] == "Name") names.push_back(l["text"]);
    // The comparison includes the order of the buttons and their number, so a new language has to
    // be added here too.
    EXPECT_EQ(names, (std::vector<std::string>{"English", "العربية", "Deutsch", "Español", "Français", "日本語",
                                               "한국어", "Português", "Русский", "Tiếng Việt", "中文"}));
    s.Frame({"back"});
    // Gives a wrongly started close time to show before the view is checked.
    s.Frames(20);
    EXPECT_TRUE(s.ViewOpen("LanguagesView"));
    ASSERT_TRUE(s.Tap("LanguagesView", "EN"));
    s.Frames(20);
    EXPECT_TRUE(s.ViewOpen("LanguagesView"));
    EXPECT_EQ(Localization::Instance()->CurrentLanguage(), "EN");

    // Two presses before the first load has finished: the picker still closes once.
    const auto ru = s.Button("LanguagesView", "RU");
    ASSERT_TRUE(ru);
    const auto& r = (*ru)["rect"];
    // The middle of the button, as text for the input script. It is worked out beforehand because
    // both taps go into one frame, with no chance to look the button up between them.
    const std::string at = std::to_string(r[0].get<float>() + r[2].get<float>() / 2) + " " +
                           std::to_string(r[1].get<float>() + r[3].get<float>() / 2);
    s.Frame({"tap " + at, "tap " + at});
    ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("LanguagesView") && UIManager::Instance()->IsReady(); }));
    // A second close would have taken the settings view away as well.
    EXPECT_EQ(s.TopView("FOREGROUND"), "SettingView");
    EXPECT_EQ(Orvex::OfflineData::GetString(Orvex::StoreKeys::LANGUAGE), "RU");
    // The settings view and the HUD were already open under the picker, so these texts show that
    // open views change language without being reopened.
    EXPECT_EQ(LabelText(s, "SettingView", "Title"), "Настройки");
    EXPECT_EQ(LabelText(s, "HUDView", "TxtBest").rfind("РЕКОРД: ", 0), 0u) << "capitals until the first merge";
    // Russian has a font of its own, so the switch has to replace fonts as well as texts.
    for (const auto& f : FontsOf(s, "HUDView")) EXPECT_EQ(f, "notosans-cyrillic");
}
