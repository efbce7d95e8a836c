// What players see keeps its shape in every language, in the running game: titles clear of their close
// buttons, texts clear of the icons beside them, advert tags holding their text inside and at its size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "tests/e2e/PlaySession.h"
#include "tests/support/DesktopLanguage.h"

namespace {

using pdtest::PlaySession;
using engine::ScreenRect;

using pd::test::DesktopLanguage;

// A node of a drawn canvas (a view, an advert, the banner) by its path of names below the root.
engine::Node* Find(PlaySession& s, const std::string& view, const std::vector<std::string>& path) {
    std::vector<engine::ui::Canvas*> canvases;
    engine::ui::Canvas::Collect(s.World(), canvases);
    // Has to come before the caller reads any rectangle, or the measurements could date from an
    // earlier screen or text.
    s.Ui();  // lays every canvas out for the current screen
    for (auto* c : canvases) {
        if (c->GetNode()->Name() != view) continue;
        engine::Node* n = c->GetNode();
        // Each name is looked up below the node found before it. A missing name leaves n null for
        // the rest of the path, and the search goes on with the next canvas of the same name. An
        // empty path gives the canvas root.
        for (const auto& name : path) n = n ? n->FindDescendant(name) : nullptr;
        if (n) return n;
    }
    return nullptr;
}

// The box of a node in screen pixels, or nullopt when the node is not found or has no
// RectTransform. Callers assert on the result before dereferencing it.
std::optional<ScreenRect> RectOf(PlaySession& s, const std::string& view, const std::vector<std::string>& path) {
    engine::Node* n = Find(s, view, path);
    auto* rt = n ? n->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!rt) return std::nullopt;
    return rt->ScreenRectPx();
}

// Measures the drawn text rather than the label's box, which may be larger than the text or
// smaller. Gives nullopt as well when the label has no layout yet, since there is no ink to
// measure then.
std::optional<ScreenRect> InkOf(PlaySession& s, const std::string& view, const std::vector<std::string>& path) {
    engine::Node* n = Find(s, view, path);
    auto* l = n ? n->GetComponent<engine::ui::Label>() : nullptr;
    if (!l || !l->CurrentLayout()) return std::nullopt;
    return l->InkBox();
}

// The comparisons are strict, so boxes that only touch do not overlap: one spanning 0 to 10 and
// another starting at 10 count as clear of each other.
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// The slack applies to each side separately and absorbs rounding: with the default of 1, a box
// from 100 to 150 accepts content from 99 to 151.
bool Inside(const ScreenRect& in, const ScreenRect& out, float slack = 1) {
    return in.x >= out.x - slack && in.y >= out.y - slack && in.x + in.w <= out.x + out.w + slack &&
           in.y + in.h <= out.y + out.h + slack;
}
// Takes the optional itself, so failure messages can print a rectangle that was not found.
std::string Str(const std::optional<ScreenRect>& r) {
    if (!r) return "none";
    return "[" + std::to_string(r->x) + " " + std::to_string(r->y) + " " + std::to_string(r->w) + " " +
           std::to_string(r->h) + "]";
}

// The text of `label` stays off the `icon` beside it and inside `box`.
void ExpectClear(PlaySession& s, const std::string& view, const std::string& box, const std::string& label,
                 const std::string& icon) {
    const auto ink = InkOf(s, view, {box, label});
    const auto iconRect = RectOf(s, view, {box, icon});
    const auto boxRect = RectOf(s, view, {box});
    // Stops before the dereferences below when a node is missing. It returns from this helper
    // only, so the calling test carries on with its next check.
    ASSERT_TRUE(ink && iconRect && boxRect) << view << "/" << box;
    EXPECT_FALSE(Overlap(*ink, *iconRect)) << view << "/" << label << " ink " << Str(ink) << " icon " << Str(iconRect);
    EXPECT_TRUE(Inside(*ink, *boxRect)) << view << "/" << label << " ink " << Str(ink) << " box " << Str(boxRect);
}

// An advert tag: its text inside its pill, not shrunk to a fraction of the pill.
void ExpectTag(PlaySession& s, const std::string& view) {
    const auto ink = InkOf(s, view, {"AdTag", "AdTagText"});
    const auto pill = RectOf(s, view, {"AdTag"});
    ASSERT_TRUE(ink && pill) << view;
    EXPECT_TRUE(Inside(*ink, *pill)) << view << " tag ink " << Str(ink) << " pill " << Str(pill);
    // Text shrunk to almost nothing would pass the check above, so its height is bounded too: a
    // pill 30 pixels high needs ink at least 12 high.
    EXPECT_GE(ink->h, pill->h * 0.4f) << view << " tag text shrunk: ink " << Str(ink) << " pill " << Str(pill);
}

}  // namespace

// Walks one session per locale from the board through settings and languages to the restart
// advert, measuring each screen once it is up. The steps depend on each other: every tap needs the
// view that the previous one opened or uncovered.
TEST(ViewLayout, TextsKeepClearOfIconsAndCloseButtonsAndInsideTheirPills) {
    for (const char* locale : {"en_GB", "ar_EG", "de_DE", "es_ES", "fr_FR", "ja_JP", "ko_KR", "pt_BR", "ru_RU",
                               "vi_VN", "zh_CN"}) {
        SCOPED_TRACE(locale);
        // Declared before the session so that the language is in place when the session starts and
        // outlives it.
        DesktopLanguage lang(std::string(locale) + ".UTF-8");
        PlaySession s(43, Orvex::AdsMode::Normal, std::string("layout-") + locale);
        ASSERT_TRUE(s.WaitForAim());
        ExpectClear(s, "HUDView", "ModeProgress", "Text", "Icon");
        // The banner may appear later than the first aim, so wait for its tag before measuring.
        ASSERT_TRUE(s.RunUntil([&] { return Find(s, "AdBanner", {"AdTag"}) != nullptr; }));
        ExpectTag(s, "AdBanner");
        for (const char* line : {"Title", "Text"}) {
            ExpectClear(s, "AdBanner", "Strip", line, "Icon");
            // The tag is found from the banner's root, not inside Strip, so ExpectClear does not
            // cover it and each line is compared with it here.
            const auto ink = InkOf(s, "AdBanner", {"Strip", line});
            const auto tag = RectOf(s, "AdBanner", {"AdTag"});
            ASSERT_TRUE(ink && tag);
            EXPECT_FALSE(Overlap(*ink, *tag)) << "banner " << line << " ink " << Str(ink) << " tag " << Str(tag);
        }

        ASSERT_TRUE(s.TapWhenReady("HUDView", "BtnSetting"));
        ASSERT_TRUE(s.RunUntil([&] { return s.TopView("FOREGROUND") == "SettingView" && PlaySession::Ready(); }));
        // The icon leads its text: on its left, on its right where the text reads from the right.
        const bool rightToLeft = std::string(locale) == "ar_EG";
        for (const char* b : {"BtnLanguage", "BtnTheme", "BtnChat", "BtnHome", "BtnRestart"}) {
            ExpectClear(s, "SettingView", b, std::string(b) + "Text", std::string(b) + "Icon");
            const auto ink = InkOf(s, "SettingView", {b, std::string(b) + "Text"});
            const auto icon = RectOf(s, "SettingView", {b, std::string(b) + "Icon"});
            ASSERT_TRUE(ink && icon);
            // Together the two checks demand a definite side, so an icon overlapping its text
            // fails one of them. With the icon at 40 to 70 and ink at 90 to 290, the first
            // comparison is false and the second true, as left-to-right needs; an icon starting at
            // 300 gives the reverse, as Arabic needs.
            EXPECT_EQ(icon->x >= ink->x + ink->w, rightToLeft) << b << " ink " << Str(ink) << " icon " << Str(icon);
            EXPECT_EQ(icon->x + icon->w <= ink->x, !rightToLeft) << b << " ink " << Str(ink) << " icon " << Str(icon);
        }

        ASSERT_TRUE(s.TapWhenReady("SettingView", "BtnLanguage"));
        ASSERT_TRUE(s.RunUntil([&] { return s.TopView("FOREGROUND") == "LanguagesView" && PlaySession::Ready(); }));
        const auto title = RectOf(s, "LanguagesView", {"Title"});
        const auto close = RectOf(s, "LanguagesView", {"BtnClose"});
        const auto titleInk = InkOf(s, "LanguagesView", {"Title"});
        ASSERT_TRUE(title && close && titleInk);
        // The title's whole box is kept off the button and the ink is then held inside that box,
        // so a longer translation cannot reach the button by spilling out.
        EXPECT_FALSE(Overlap(*title, *close)) << "title " << Str(title) << " close " << Str(close);
        EXPECT_TRUE(Inside(*titleInk, *title)) << "title ink " << Str(titleInk) << " box " << Str(title);
        ASSERT_TRUE(s.TapWhenReady("LanguagesView", "BtnClose"));

        // Restarting from the settings shows an interstitial.
        ASSERT_TRUE(s.TapWhenReady("SettingView", "BtnRestart"));
        ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen("AdInterstitial"); }));
        // One more frame runs after the advert is reported open, before its parts are measured.
        s.Frame();
        ExpectTag(s, "AdInterstitial");
        const auto cta = InkOf(s, "AdInterstitial", {"Badge", "BadgeText"});
        const auto badge = RectOf(s, "AdInterstitial", {"Badge"});
        ASSERT_TRUE(cta && badge);
        EXPECT_TRUE(Inside(*cta, *badge)) << "call to action ink " << Str(cta) << " pill " << Str(badge);
    }
}
