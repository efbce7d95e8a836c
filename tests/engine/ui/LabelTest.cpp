/*
 * Checks that a label is laid out again only after a real change, and that its glyph quads stay
 * inside its rectangle. The fixture puts one label on a 540x960 canvas and registers the text
 * engine and font chain it draws with. Each test changes the label, runs a frame, then reads
 * either the layout and shaping counters or the finished draw list.
 */
#include <gtest/gtest.h>

#include "engine/text/TextEngine.h"
#include "engine/ui/Label.h"
#include "engine/ui/UIRenderer.h"
#include "tests/engine/text/TextTestFonts.h"
#include "tests/engine/ui/UiTestSupport.h"

using namespace engine::ui;

namespace {

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        latin = textfixture::LoadGameFont(text, "NotoSans-Regular.ttf",
                                          "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
        // The skip returns from SetUp and keeps the test body from running, so node and label are
        // never used while null.
        if (latin == engine::kNoFont) GTEST_SKIP() << "no Latin font";
        SetTextEngine(&text);
        RegisterFontChain("default", "", text.CreateChain({latin}, "en"));
        node = ui.Box("Score", {40, 40}, {600, 200});
        label = node->AddComponent<Label>();
        label->SetText("Best: <color=#FFEB04>128</color>\nnext line");
    }
    // The draw list is built after the world has run its frame, so it shows changes made just
    // before the call.
    void Frame() {
        ui.world.RunFrame(0.02f);
        UIRenderer::BuildDrawList(ui.world, list, scratch);
    }

    // A new fixture is made for each test, and the UiWorld destructor clears the global text
    // engine, font chains and language, so "de" does not carry over.
    uitest::UiWorld ui;
    engine::TextEngine text;
    engine::FontId latin = engine::kNoFont;
    engine::Node* node = nullptr;
    Label* label = nullptr;
    UIDrawList list;
    std::vector<Canvas*> scratch;
};

}  // namespace

// A label that did not change is neither laid out nor shaped again; each kind of change is.
TEST_F(LabelTest, RelaysOutOnlyWhenSomethingChanged) {
    Frame();
    ASSERT_NE(label->CurrentLayout(), nullptr);
    EXPECT_EQ(label->CurrentLayout()->lineCount, 2);
    // Taken after the first frame, which has to lay out and shape the text once.
    const uint64_t layouts = label->LayoutCount(), shapes = text.ShapeCount(), hits = text.HitCount();
    for (int i = 0; i < 3; ++i) Frame();
    label->SetText("Best: <color=#FFEB04>128</color>\nnext line");  // same text
    Frame();
    EXPECT_EQ(label->LayoutCount(), layouts);
    EXPECT_EQ(text.ShapeCount(), shapes);
    EXPECT_EQ(text.HitCount(), hits);  // not even a cache lookup

    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"text", [&] { label->SetText("Best: 256"); }},
        {"size", [&] { label->SetFontSize(60); }},
        {"rect width", [&] { node->GetComponent<RectTransform>()->sizeDelta.x = 500; }},
        {"font chain for a new language",
         [&] {
             RegisterFontChain("default", "de", text.CreateChain({latin}, "de"));
             SetTextLanguage("de");
         }},
    };
    // Changes pile up from case to case, so the count is read anew before each; the second frame
    // shows that the change was used up.
    for (const Change& c : changes) {
        const uint64_t before = label->LayoutCount();
        c.apply();
        Frame();
        EXPECT_EQ(label->LayoutCount(), before + 1) << c.what;
        Frame();
        EXPECT_EQ(label->LayoutCount(), before + 1) << c.what << " (second frame)";
    }
    // A tagged span keeps its colour; the rest takes the label's.
    bool yellow = false, white = false;
    for (const auto& it : list.items) {
        // The tag's blue is 04, or 4/255 = 0.016, while white has blue 1, so the two tests cannot
        // both match one item.
        yellow |= it.color.r > 0.99f && it.color.b < 0.1f;
        white |= it.color.b > 0.99f;
    }
    EXPECT_FALSE(yellow);  // "Best: 256" has no tag any more
    EXPECT_TRUE(white);
}

// Pixel size follows the canvas scale, and glyph quads land inside the label's rectangle when centred.
TEST_F(LabelTest, GlyphsSitInsideTheRectangle) {
    label->SetText("123");
    label->SetAlignment(engine::TextAlign::Center);
    label->SetVerticalAlignment(VerticalAlign::Middle);
    label->SetFontSize(80);
    Frame();
    // Without quads the loop below would pass having checked nothing.
    ASSERT_FALSE(list.items.empty());
    // At scale 0.5 the 600x200 box at (40, 40) covers (20, 20)-(320, 120) in pixels.
    const auto& r = node->GetComponent<RectTransform>()->ScreenRectPx();
    for (const auto& it : list.items) {
        EXPECT_EQ(it.texture, UITexture::Glyphs);
        EXPECT_GE(it.rect.x, r.x);
        EXPECT_LE(it.rect.Right(), r.Right());
        EXPECT_GE(it.rect.y, r.y);
        EXPECT_LE(it.rect.Bottom(), r.Bottom());
        EXPECT_EQ(it.rect.x, std::round(it.rect.x));  // whole pixels: crisp
    }
}
