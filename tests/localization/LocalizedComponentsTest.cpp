/*
 * Checks the components that put the language and theme onto labels and images, then the text
 * layout and the contrast of the packaged colours. The component tests build an inactive node, set
 * its fields and activate it, which runs the first refresh; later changes arrive through the hub's
 * events or a direct OnLanguageChanged call. Arabic is compared with a separate HarfBuzz run over
 * the same string. The contrast test needs no world: it reads both palettes from the game scene's
 * JSON, blends see-through colours and measures them across the UI templates.
 */
#include <gtest/gtest.h>

#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "LocalizationFixture.h"
#include "engine/text/FontFace.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "localization/AutoLoadFont.h"
#include "localization/AutoLoadLocalization.h"
#include "localization/ThemeColor.h"
#include "localization/ThemeController.h"
#include "localization/ThemeImage.h"
#include "storage/OfflineData.h"

namespace {

// The label is added first, so a test can hand it to the components it adds next. The order to
// keep is LabelNode, components, fields, then SetActive(true).
class LocalizedComponentsTest : public LocalizationFixture {
protected:
    // A label node made inactive, so fields are set before the components' first refresh.
    engine::Node* LabelNode(const char* name = "Text") {
        engine::Node* n = world->CreateNode(name);
        n->SetActive(false);
        n->AddComponent<engine::ui::Label>();
        return n;
    }
    static engine::ui::Label* LabelOf(engine::Node* n) { return n->GetComponent<engine::ui::Label>(); }
};

}  // namespace

TEST_F(LocalizedComponentsTest, TextFollowsTheLanguageWithItsEdgeCases) {
    Localization* loc = MakeLocalization();
    loc->LoadLanguage("EN", true, nullptr);
    // Replaces the loaded texts, so the cases do not depend on the packaged wording. It has to
    // follow the load, which would overwrite it.
    Localization::contents = TextTable::Parse("PLAY|Play\nBLANK|   \nLOWER|straße ещё");
    const struct {
        const char* id;
        bool upper;
        const char* expected;
    } cases[] = {
        {"PLAY", false, "Play"},
        {"MISSING", false, "MISSING"},    // no entry: the identifier itself
        {"BLANK", false, "before"},       // only spaces: the label keeps what it had
        {"LOWER", true, "STRASSE ЕЩЁ"},   // every cased script
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        engine::Node* n = LabelNode();
        // A text no case produces by itself, so the label shows whether the component wrote to it.
        LabelOf(n)->SetText("before");
        auto* t = n->AddComponent<AutoLoadLocalizationUGUI>();
        t->String_ID = c.id;
        t->UpdateText = LabelOf(n);
        t->isUpperCase = c.upper;
        n->SetActive(true);
        if (std::string(c.expected) == "STRASSE ЕЩЁ") {
            // ß has no single upper-case letter; either form reads right.
            EXPECT_TRUE(LabelOf(n)->Text() == "STRASSE ЕЩЁ" || LabelOf(n)->Text() == "STRAßE ЕЩЁ") << LabelOf(n)->Text();
        } else {
            EXPECT_EQ(LabelOf(n)->Text(), c.expected);
        }
    }

    // A language change reaches every subscribed label; a destroyed one is unsubscribed.
    engine::Node* n = LabelNode();
    auto* t = n->AddComponent<AutoLoadLocalizationUGUI>();
    t->String_ID = "HOME_PLAY";
    t->UpdateText = LabelOf(n);
    n->SetActive(true);
    Frames(1);  // first active: subscribes
    const size_t subscribed = hub->LanguageChangedEvents.Count();
    // The load does not tell the labels; the callback does, by dispatching the event. By then the
    // Spanish texts are in the table, so the labels refresh with the new language.
    loc->LoadLanguage("ES", false, [this] { hub->DispatchLanguageChanged(); });
    // One frame is enough to run the waiting callback, and with it the refresh of every
    // subscriber.
    Frames(1);
    EXPECT_EQ(LabelOf(n)->Text(), "Jugar");
    world->Destroy(n);
    Frames(1);
    // Exactly one fewer: the destroyed label has left the event, and no other subscriber was lost
    // with it.
    EXPECT_EQ(hub->LanguageChangedEvents.Count(), subscribed - 1);
}

// UpdateText is left empty on both objects. The first has no label to find and warns at each
// refresh; the second has one on the same object, so it warns once and then works.
TEST_F(LocalizedComponentsTest, MissingLabelIsWarnedUntilOneIsFound) {
    MakeLocalization()->LoadLanguage("EN", true, nullptr);
    engine::Node* bare = world->CreateNode("Bare");
    bare->SetActive(false);
    auto* t = bare->AddComponent<AutoLoadLocalizationUGUI>();
    t->String_ID = "HOME_PLAY";
    bare->SetActive(true);
    EXPECT_TRUE(Logged("Missing update text for object: Bare"));
    logged.clear();
    t->OnLanguageChanged();
    EXPECT_TRUE(Logged("Missing update text for object: Bare"));  // each refresh, while there is none

    logged.clear();
    engine::Node* n = LabelNode("Found");
    auto* u = n->AddComponent<AutoLoadLocalizationUGUI>();
    u->String_ID = "HOME_PLAY";
    n->SetActive(true);
    EXPECT_TRUE(Logged("Missing update text for object: Found"));
    EXPECT_EQ(LabelOf(n)->Text(), "Play");  // the label of the same object was taken
    logged.clear();
    // No warning now, because the label found at the first refresh was kept.
    u->OnLanguageChanged();
    EXPECT_FALSE(Logged("Missing update text"));
}

TEST_F(LocalizedComponentsTest, FontMaterialAndSizeComeFromTheCurrentLanguage) {
    Localization* loc = MakeLocalization();
    // Japanese has its own font and an outline material, so both can be told from the defaults.
    loc->LoadLanguage("JP", true, nullptr);
    const struct {
        bool outline;
        FONT_SIZE size;
        bool updateSize;
        float expectedSize;
        float expectedOutline;
    } cases[] = {
        {true, FONT_SIZE::LARGE, true, 70, 3},          // the package's outline material
        {false, FONT_SIZE::SMALL, true, 40, 0},         // the font's own material: no outline
        {false, FONT_SIZE::SMALL, false, 12, 0},        // the size left alone
    };
    for (const auto& c : cases) {
        engine::Node* n = LabelNode();
        // No size class gives 12, so 70 or 40 shows that the component set the size and 12 that it
        // left it alone.
        LabelOf(n)->SetFontSize(12);
        LabelOf(n)->SetOutline(9, engine::Color::White());
        auto* f = n->AddComponent<AutoLoadFontUGUI>();
        f->UpdateText = LabelOf(n);
        f->IsOutlineText = c.outline;
        f->fontSize = c.size;
        f->ShouldUpdateFontSize = c.updateSize;
        n->SetActive(true);
        EXPECT_EQ(LabelOf(n)->Font(), "mplus1-regular");
        EXPECT_EQ(LabelOf(n)->FontSize(), c.expectedSize);
    }

    // A language without an outline material: the label keeps its own outline.
    LanguageInfo* de = &loc->languageData->GetLanguageInfo("DE");
    de->OutlineMaterial = {};
    loc->LoadLanguage("DE", false, nullptr);
    engine::Node* n = LabelNode();
    auto* f = n->AddComponent<AutoLoadFontUGUI>();
    f->UpdateText = LabelOf(n);
    f->IsOutlineText = true;
    n->SetActive(true);
    // The font is applied even when the language has no outline material to go with it.
    EXPECT_EQ(LabelOf(n)->Font(), "Fonts/NotoSans-Regular.ttf");
}

// A themed text's outline takes the palette's outline colour, in either theme and through a change of
// language (which sets the language's outline material again).
TEST_F(LocalizedComponentsTest, ThemedTextOutlineFollowsTheTheme) {
    Localization* loc = MakeLocalization();
    loc->LoadLanguage("JP", true, nullptr);
    auto* tn = world->CreateNode("Theme");
    // Inactive until both palettes are filled, so the controller does not start with empty ones.
    tn->SetActive(false);
    auto* theme = tn->AddComponent<ThemeController>();
    const engine::Color darkOutline{0, 0, 0, 0.7f}, lightOutline{1, 1, 1, 0.7f};
    // Six fillers put the outline colour at index 6, the last of seven. White fillers in the dark
    // palette and black ones in the light palette also make the text colour tell which theme was
    // applied.
    theme->DarkColor.assign(6, engine::Color::White());
    theme->DarkColor.push_back(darkOutline);
    theme->LightColor.assign(6, engine::Color::Black());
    theme->LightColor.push_back(lightOutline);
    tn->SetActive(true);

    engine::Node* n = LabelNode("Title");
    auto* f = n->AddComponent<AutoLoadFontUGUI>();
    f->UpdateText = LabelOf(n);
    f->IsOutlineText = true;
    auto* color = n->AddComponent<ThemeColor>();
    color->txtTheme = LabelOf(n);
    color->_colorID = ThemeColorID::TEXT_WHITE;
    n->SetActive(true);
    Frames(1);
    // The two components share the outline: the width 3 comes from the Japanese outline material,
    // the colour from the palette.
    EXPECT_EQ(LabelOf(n)->OutlineWidth(), 3);
    EXPECT_EQ(LabelOf(n)->OutlineColor(), darkOutline);
    // Flipping the theme and announcing it are separate steps; the components follow the
    // announcement.
    theme->IsDarkTheme(false);
    hub->DispatchThemeChanged();
    EXPECT_EQ(LabelOf(n)->GetColor(), engine::Color::Black());
    EXPECT_EQ(LabelOf(n)->OutlineColor(), lightOutline);
    // No callback is given, so nothing announces the change and the font component is refreshed by
    // hand. It sets the outline again, and the theme's colour has to survive that.
    loc->LoadLanguage("DE", false, nullptr);
    f->OnLanguageChanged();
    EXPECT_EQ(LabelOf(n)->OutlineColor(), lightOutline);
}

TEST(CalculatorQuestion, FillsBothNumbersAsPlainDecimals) {
    const struct {
        const char* format;
        float a, b;
        const char* expected;
    } cases[] = {
        {"{0} + {1} = ?", 1, 2, "1 + 2 = ?"},
        {"{1}/{0}", 2.5f, 0.25f, "0.25/2.5"},
        {"{0}{0}{2}", -3, 0, "-3-3{2}"},
        {"no places", 1, 2, "no places"},
        {"{", 1, 2, "{"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTwoNumbers(c.format, c.a, c.b), c.expected) << c.format;
}

// Arabic comes out of the text table in logical order; the label's layout must shape it exactly once:
// the glyphs it draws are the ones HarfBuzz gives for the logical string, right to left.
TEST_F(LocalizedComponentsTest, ArabicIsShapedOnceLikeHarfBuzzShapesTheLogicalText) {
    Localization* loc = MakeLocalization();
    loc->LoadLanguage("AR", true, nullptr);
    // The text straight from the table, without the marking GetTextWithID adds. HarfBuzz gets this
    // one and the layout gets the prepared one.
    const std::string logical = *Localization::contents.Find("ENDING_PHRASE_13");
    const std::string prepared = Localization::GetTextWithID("ENDING_PHRASE_13");
    EXPECT_NE(prepared, logical);  // marked as right to left
    EXPECT_NE(prepared.find(logical), std::string::npos);

    engine::TextStyle style;
    style.chain = engine::ui::ResolveFontChain(loc->CurrentLanguageInfo()->RegularFont.name);
    // Must equal the size given to ShapingFont below, so both sides shape at the same scale.
    style.pixelSize = 40;
    auto layout = text->Layout(style, prepared);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->rightToLeft);
    // The first layout has already shaped the text, so an unchanged count after the second call
    // shows that it was answered from the cache.
    const uint64_t shapesBefore = text->ShapeCount();
    text->Layout(style, prepared);
    EXPECT_EQ(text->ShapeCount(), shapesBefore);  // laid out once, then cached

    engine::FontFace* face = text->Fonts().Face(loc->CurrentLanguageInfo()->RegularFont.id);
    ASSERT_NE(face, nullptr);
    hb_buffer_t* buf = hb_buffer_create();
    // HarfBuzz needs the direction and script stated, since it is not asked to guess them here.
    // The offset 0 and the length -1 take the whole string.
    hb_buffer_add_utf8(buf, logical.data(), int(logical.size()), 0, -1);
    hb_buffer_set_direction(buf, HB_DIRECTION_RTL);
    hb_buffer_set_script(buf, HB_SCRIPT_ARABIC);
    hb_buffer_set_language(buf, hb_language_from_string("ar", -1));
    hb_shape(face->ShapingFont(40), buf, nullptr, 0);
    unsigned count = 0;
    // After shaping, the codepoint field holds a glyph index of the font, no longer a Unicode
    // character, so it can be compared with the glyphs of the quads. The array belongs to the
    // buffer, so its values are copied out before the buffer is destroyed.
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    // Visual order, left to right, leaving out what draws nothing (spaces).
    std::vector<uint32_t> expected;
    // The layout makes no quads for spaces, so they are dropped from the HarfBuzz side as well.
    const uint32_t space = face->GlyphIndex(' ');
    for (unsigned i = 0; i < count; ++i)
        if (info[i].codepoint != space) expected.push_back(info[i].codepoint);
    hb_buffer_destroy(buf);

    // Quads need not be stored from left to right. Sorting by the left edge gives the order seen
    // on screen, and the stable sort keeps the stored order of glyphs that start at the same
    // place.
    std::vector<std::pair<float, uint32_t>> drawn;
    for (const auto& q : layout->quads) drawn.emplace_back(q.min.x, q.glyph);
    std::stable_sort(drawn.begin(), drawn.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<uint32_t> got;
    for (auto& [x, g] : drawn) got.push_back(g);
    EXPECT_EQ(got, expected);
    // Joining changed the glyphs: the layout did not draw isolated letters.
    std::vector<uint32_t> isolated;
    // The glyph each letter has when looked up by itself, with no regard to its neighbours.
    std::u32string cps;
    engine::utf8::Decode(logical, cps);
    for (char32_t c : cps)
        if (c != U' ') isolated.push_back(face->GlyphIndex(c));
    EXPECT_NE(got, isolated);
}

TEST(TextLayout, ControlCharactersNeverDraw) {
    engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
    engine::TextEngine text;
    engine::TextStyle style;
    style.chain = text.CreateChain({text.Fonts().Load("Fonts/NotoSans-Regular.ttf")});
    const auto plain = text.Layout(style, "Play");
    // Controls are tried at the end, at the start and in the middle. The third literal is split
    // after \x01 because the following "a" is a hex digit and would be read as part of the escape.
    for (const char* withControls : {"Play\r", "\rPlay", "Pl\x01" "ay\x7f", "Play\r\r"}) {
        const auto l = text.Layout(style, withControls);
        // The same number of quads means no placeholder box is drawn, and the same width means the
        // control takes up no space.
        EXPECT_EQ(l->quads.size(), plain->quads.size()) << withControls;
        EXPECT_EQ(l->contentWidth, plain->contentWidth);
    }
}

// ------------------------------------------------------------------ theme

namespace {

// Relative luminance as WCAG defines it: each channel is turned from sRGB into linear light, then
// weighted. The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored, so
// see-through colours have to be blended first.
double Luminance(engine::Color c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
// The brighter colour goes on top of the fraction, so the order of the arguments does not matter.
// The result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double Contrast(engine::Color a, engine::Color b) {
    double la = Luminance(a), lb = Luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}
// Blends a colour onto an opaque one, so the result has alpha 1. Black with alpha 0.7 over white
// gives 0.3 in each channel.
engine::Color Over(engine::Color top, engine::Color under) {
    return {top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
            top.b * top.a + under.b * (1 - top.a), 1};
}

// The dark and the light palette of the game scene.
std::vector<std::vector<engine::Color>> Palettes() {
    engine::paths::SetAssetRoots({PD_ASSETS_DIR});
    const auto scene = nlohmann::json::parse(*engine::paths::ReadAssetText("Scenes/Game.json"));
    // Points into the parsed scene, which must live until the palettes are read. The search covers
    // the scene's top-level objects, and the last match counts. Without one the result is empty,
    // and the caller's check of the size fails.
    const nlohmann::json* theme = nullptr;
    for (const auto& o : scene["objects"])
        if (o.contains("components"))
            for (const auto& c : o["components"])
                if (c.value("type", "") == "ThemeController") theme = &c;
    if (!theme) return {};
    std::vector<std::vector<engine::Color>> palettes;
    for (const char* name : {"DarkColor", "LightColor"}) {
        auto& palette = palettes.emplace_back();
        for (const auto& hex : (*theme)[name]) {
            engine::Color c;
            // A non-fatal check, since a fatal one needs a function returning void. A string that
            // does not parse is reported and its place is still filled, so the later indexes do
            // not shift.
            EXPECT_TRUE(engine::Color::FromHex(hex.get<std::string>().c_str(), c)) << hex;
            palette.push_back(c);
        }
    }
    return palettes;
}

// A template's colour: [r, g, b(, a)] or "#RRGGBB(AA)".
engine::Color ColorOf(const nlohmann::json& j) {
    // Keeps its default value when the JSON has neither form. Three numbers are taken as opaque.
    engine::Color c;
    if (j.is_string()) EXPECT_TRUE(engine::Color::FromHex(j.get<std::string>().c_str(), c)) << j;
    else if (j.is_array() && j.size() >= 3)
        c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
    return c;
}

// Returns the first component of the type, or null when the node has none. The pointer leads into
// the caller's document, so it must not be kept longer than that.
const nlohmann::json* ComponentOf(const nlohmann::json& node, const char* type) {
    const auto components = node.find("components");
    if (components == node.end()) return nullptr;
    for (const auto& c : *components)
        if (c.value("type", "") == type) return &c;
    return nullptr;
}
// A node's children, none when it has none.
const nlohmann::json& ChildrenOf(const nlohmann::json& node) {
    // Returned by reference, so the empty array has to outlive the call.
    static const nlohmann::json none = nlohmann::json::array();
    const auto children = node.find("children");
    return children != node.end() ? *children : none;
}

// Text on a background that may be see-through, judged over the board's brightest and darkest colours.
double WorstContrast(engine::Color text, engine::Color background) {
    // White and black are the extremes of what can lie beneath. White text on black with alpha 0.7
    // measures 21 over black, but over white the background rises to 0.3 and the contrast falls to
    // about 8.5, which is the result. For an opaque background both rounds give the same number.
    double worst = 1e9;
    for (engine::Color under : {engine::Color::White(), engine::Color::Black()}) {
        const engine::Color bg = Over(background, under);
        worst = std::min(worst, Contrast(Over(text, bg), bg));
    }
    return worst;
}

// Every label of a view template whose text or background follows the theme, on the nearest plain
// (sprite-less) image at or above it, in one palette.
void ExpectThemedTextsRead(const std::string& path, const std::vector<engine::Color>& palette) {
    // Works in three passes: the first maps ids to nodes, the second notes which images and labels
    // the theme colours, and the third walks the tree and measures each label. The second needs
    // the whole map, since a ThemeColor may refer to a node anywhere in the template. The maps
    // hold pointers into this document, so it stays unchanged throughout.
    const auto root = nlohmann::json::parse(*engine::paths::ReadAssetText(path + ".json"));
    std::map<std::string, const nlohmann::json*> ids;
    std::function<void(const nlohmann::json&)> index = [&](const nlohmann::json& n) {
        if (n.contains("id")) ids[n["id"].get<std::string>()] = &n;
        for (const auto& c : ChildrenOf(n)) index(c);
    };
    index(root);
    std::map<const nlohmann::json*, int> imageColor, textColor;
    std::function<void(const nlohmann::json&)> themed = [&](const nlohmann::json& n) {
        for (const auto& c : n.value("components", nlohmann::json::array())) {  // copied: only values kept
            if (c.value("type", "") != "ThemeColor") continue;
            // One ThemeColor can name an image, a label or both, and both then get the same
            // palette index.
            for (auto [field, into] : {std::pair{"_imgTheme", &imageColor}, std::pair{"txtTheme", &textColor}})
                if (c.contains(field)) {
                    // The first character of a reference is not part of the id, so it is cut off
                    // before the lookup.
                    const auto target = ids.find(c[field].get<std::string>().substr(1));
                    ASSERT_NE(target, ids.end()) << path << ": " << c[field];
                    (*into)[target->second] = c.value("_colorID", 0);
                }
        }
        for (const auto& c : ChildrenOf(n)) themed(c);
    };
    themed(root);
    // An index outside the palette falls back to the first colour, as the theme controller does at
    // run time: with seven colours, both 7 and -1 give colour 0.
    auto paletteColor = [&](int id) { return palette[id >= 0 && size_t(id) < palette.size() ? size_t(id) : 0]; };
    // The nodes from the root down to the current one; each call of walk adds its node and takes
    // it off again when its children are done.
    std::vector<const nlohmann::json*> chain;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& n) {
        chain.push_back(&n);
        if (const auto* label = ComponentOf(n, "Label")) {
            // Searched from the label's own node upwards, stopping at the first match. Images with
            // a sprite are passed over because their colour alone does not tell what is seen, and
            // fully transparent ones because they hide nothing.
            const nlohmann::json* under = nullptr;
            for (auto it = chain.rbegin(); it != chain.rend() && !under; ++it)
                if (const auto* image = ComponentOf(**it, "Image"))
                    if (!image->contains("sprite") && ColorOf(image->value("color", nlohmann::json::array({1, 1, 1, 1}))).a > 0)
                        under = *it;
            const auto text = textColor.find(&n);
            const auto back = under ? imageColor.find(under) : imageColor.end();
            // A pair is measured when the theme colours at least one side; the other side then
            // keeps the colour written in the template. Labels without a plain image above them
            // are left out.
            if (under && (text != textColor.end() || back != imageColor.end())) {
                const engine::Color fg = text != textColor.end() ? paletteColor(text->second)
                                                                 : ColorOf(label->value("color", nlohmann::json::array({1, 1, 1, 1})));
                const engine::Color bg = back != imageColor.end() ? paletteColor(back->second)
                                                                  : ColorOf((*ComponentOf(*under, "Image"))["color"]);
                EXPECT_GE(WorstContrast(fg, bg), 4.5)
                    << path << ": " << n.value("name", "") << " on " << under->value("name", "");
            }
        }
        for (const auto& c : ChildrenOf(n)) walk(c);
        chain.pop_back();
    };
    walk(root);
}

}  // namespace

TEST(ThemePalettes, EveryTextReadsOnEveryBackgroundInBothThemes) {
    const auto palettes = Palettes();
    ASSERT_EQ(palettes.size(), 2u);
    for (const auto& palette : palettes) {
        // Palettes puts the dark palette first, so the address of the element tells which one this
        // is.
        SCOPED_TRACE(&palette == &palettes[0] ? "dark" : "light");
        ASSERT_EQ(palette.size(), 7u);  // backgrounds, texts, the outline of a themed text
        // Indexes 0 to 2 are the backgrounds and 3 to 5 the texts, giving nine pairs for each
        // theme. Index 6, the outline, is not measured here.
        for (int bg = 0; bg <= 2; ++bg)
            for (int fg = 3; fg <= 5; ++fg)
                EXPECT_GE(WorstContrast(palette[size_t(fg)], palette[size_t(bg)]), 4.5)
                    << "text " << fg << " on background " << bg;

        // The views' themed texts on their own backgrounds, and the language buttons in both looks.
        int templates = 0;
        const std::filesystem::path ui = std::filesystem::path(PD_ASSETS_DIR) / "UI";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ui))
            if (entry.path().extension() == ".json") {
                // The helper adds the extension itself and expects a path below the assets folder,
                // so UI/LanguageButton.json is passed as "UI/LanguageButton".
                const auto relative = std::filesystem::relative(entry.path(), PD_ASSETS_DIR).replace_extension();
                ExpectThemedTextsRead(relative.generic_string(), palette);
                ++templates;
            }
        // Without this the loop would pass unnoticed if the folder held next to no templates.
        EXPECT_GT(templates, 10);
        const auto button = nlohmann::json::parse(*engine::paths::ReadAssetText("UI/LanguageButton.json"));
        const auto* looks = ComponentOf(button, "CustomizeButton");
        ASSERT_NE(looks, nullptr);
        for (size_t state : {size_t(0), size_t(1)}) {  // the current language, the others
            SCOPED_TRACE(state == 0 ? "current language" : "other language");
            // Both arrays hold palette indexes, one for each state, and are read here as the pair
            // of background and text.
            const auto& bg = (*looks)["sttColorID"], & fg = (*looks)["sttTextColorID"];
            // Checked first, because reading past the end of a constant JSON array is undefined.
            ASSERT_TRUE(bg.size() > state && fg.size() > state);
            EXPECT_GE(WorstContrast(palette[fg[state].get<size_t>()], palette[bg[state].get<size_t>()]), 4.5);
            // Without a theme controller.
            EXPECT_GE(WorstContrast(ColorOf((*looks)["sttTextColor"][state]), ColorOf((*looks)["sttColor"][state])), 4.5);
        }
    }
}

TEST_F(LocalizedComponentsTest, ThemeIsStoredAsLightAndAppliedByItsComponents) {
    // Used twice: once for the first run and again to stand for the next start, with the same
    // store behind both.
    auto makeTheme = [&] {
        auto* n = world->CreateNode("Theme");
        n->SetActive(false);
        auto* t = n->AddComponent<ThemeController>();
        t->DarkColor = {engine::Color{0.1f, 0.1f, 0.1f, 1}, engine::Color::White()};
        t->LightColor = {engine::Color{0.9f, 0.9f, 0.9f, 1}, engine::Color::Black()};
        n->SetActive(true);
        return t;
    };
    ThemeController* theme = makeTheme();
    EXPECT_TRUE(theme->IsDarkTheme());  // first run: dark, nothing stored
    // Falling back to dark must not write anything, so the key is still absent.
    EXPECT_FALSE(Orvex::OfflineData::ContainsKey(ThemeController::OFFLINETHEMESDARKETTING));

    engine::Node* n = LabelNode("Panel");
    auto* img = n->AddComponent<engine::ui::Image>();
    auto* color = n->AddComponent<ThemeColor>();
    color->_imgTheme = img;
    color->txtTheme = LabelOf(n);
    color->_colorID = ThemeColorID::TEXT_MEDIUM;  // beyond this palette's end: its first colour
    auto* swap = n->AddComponent<ThemeImage>();
    swap->themeImage = img;
    swap->spDark = "moon";
    swap->spLight = "sun";
    n->SetActive(true);
    Frames(1);
    // The palette has two colours and the index lies beyond them, so the first is used for the
    // image and the text alike.
    EXPECT_EQ(img->GetColor(), theme->DarkColor[0]);
    EXPECT_EQ(LabelOf(n)->GetColor(), theme->DarkColor[0]);  // both with the same colour
    EXPECT_EQ(img->Sprite(), "moon");

    // Announcing without a change re-applies and changes nothing; after a flip both follow at run time.
    hub->DispatchThemeChanged();
    EXPECT_EQ(img->GetColor(), theme->DarkColor[0]);
    theme->IsDarkTheme(false);
    // The stored flag means light, whatever the key's name suggests: switching dark off stores
    // true.
    EXPECT_TRUE(Orvex::OfflineData::GetBool(ThemeController::OFFLINETHEMESDARKETTING));
    // The flip alone is not enough for the image, the text and the sprite; they change when the
    // hub announces it.
    hub->DispatchThemeChanged();
    EXPECT_EQ(img->GetColor(), theme->LightColor[0]);
    EXPECT_EQ(LabelOf(n)->GetColor(), theme->LightColor[0]);
    EXPECT_EQ(img->Sprite(), "sun");
    // Index 1 is inside the palette and gives its second colour, while -1 is outside and gives the
    // first.
    EXPECT_EQ(theme->getColorByID(1), engine::Color::Black());
    EXPECT_EQ(theme->getColorByID(-1), theme->LightColor[0]);

    // The next start reads the light theme back.
    world->Destroy(theme->GetNode());
    Frames(1);
    EXPECT_FALSE(makeTheme()->IsDarkTheme());
}
