// Draws a HUD-like view through the real renderer offscreen and checks what came out.
#include <gtest/gtest.h>

#include "tests/engine/render/GlFixture.h"

#include <cstdlib>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/text/EmojiAtlas.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UIRenderer.h"
#include "tests/engine/text/TextTestFonts.h"
#include "tests/engine/ui/UiTestSupport.h"

using namespace engine::ui;

TEST(UIRendererTest, DrawsRoundedPanelsSpritesAndText) {
    auto window = engine::test::OffscreenWindow(540, 960);
    // A machine without GL skips the test instead of failing it.
    if (!window) GTEST_SKIP() << "no GL context available";
    auto renderer = engine::Renderer::Create();
    ASSERT_TRUE(renderer);
    renderer->SetViewport(window->DrawableWidth(), window->DrawableHeight());
    renderer->SetClearColor({0.16f, 0.18f, 0.26f, 1});

    // The default screen is 540x960 like the window, so one canvas unit is half a pixel in every
    // position checked below.
    uitest::UiWorld ui;
    engine::TextEngine text;
    engine::FontId latin =
        textfixture::LoadGameFont(text, "NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
    // These setters store pointers to locals of this test; the UiWorld destructor resets them.
    SetTextEngine(&text);
    RegisterFontChain("default", "", text.CreateChain({latin}, "en"));
    engine::EmojiAtlas atlas;
    atlas.Load();
    SetSpriteAtlas(&atlas);

    engine::Node* panel = ui.Box("Panel", {90, 120}, {900, 520});
    auto* pimg = panel->AddComponent<Image>();
    pimg->SetShape(ImageShape::Rounded);
    pimg->SetCornerRadius(64);
    pimg->SetColor({0.97f, 0.95f, 0.90f, 1});
    auto* title = ui.Box("Score", {0, 40}, {900, 140}, panel)->AddComponent<Label>();
    title->SetText("Score <color=#E8553A>2048</color>");
    title->SetFontSize(96);
    title->SetColor({0.2f, 0.2f, 0.25f, 1});
    title->SetAlignment(engine::TextAlign::Center);
    auto* best = ui.Box("Best", {0, 190}, {900, 80}, panel)->AddComponent<Label>();
    best->SetText("BEST: 16384");
    best->SetFontSize(48);
    best->SetColor({0.45f, 0.45f, 0.5f, 1});
    best->SetAlignment(engine::TextAlign::Center);
    engine::Node* track = ui.Box("Bar", {80, 320}, {740, 60}, panel);
    auto* timg = track->AddComponent<Image>();
    timg->SetShape(ImageShape::Rounded);
    // Half the bar's height of 60, so its ends are full half circles. The fill uses the same
    // radius to follow them.
    timg->SetCornerRadius(30);
    timg->SetColor({0.85f, 0.85f, 0.85f, 1});
    auto* fill = ui.Box("Fill", {0, 0}, {740, 60}, track)->AddComponent<Image>();
    fill->SetShape(ImageShape::Rounded);
    fill->SetCornerRadius(30);
    fill->SetColor({0.35f, 0.75f, 1.0f, 1});
    fill->SetFillAmount(0.62f);
    for (int i = 0; i < 5; ++i) {
        // Slots are 128 wide and 152 apart, leaving gaps of 24; the last one ends at 80 + 608 +
        // 128 = 816, within the panel's 900.
        engine::Node* slot = ui.Box("Slot", {80.0f + i * 152, 410}, {128, 128}, panel);
        auto* s = slot->AddComponent<Image>();
        s->SetShape(ImageShape::Circle);
        s->SetColor({1.0f, 0.85f - i * 0.1f, 0.4f + i * 0.1f, 1});
        auto* e = ui.Box("Emoji", {12, 12}, {104, 104}, slot)->AddComponent<Image>();
        // The lookup can return null, so it is tested before the name is read. No later check
        // depends on the emoji pixels.
        e->SetSprite(atlas.ByValue(i + 2) ? atlas.ByValue(i + 2)->name : "");
        e->SetPreserveAspect(true);
    }
    // With no parent given the box hangs from the canvas, and 340 + 200 = 540 centres it across
    // the screen.
    engine::Node* btn = ui.Box("Bomb", {340, 1600}, {400, 160});
    auto* bimg = btn->AddComponent<Image>();
    bimg->SetShape(ImageShape::Rounded);
    bimg->SetCornerRadius(48);
    bimg->SetColor({0.93f, 0.36f, 0.30f, 1});
    btn->AddComponent<Button>();
    auto* bl = ui.Box("Caption", {0, 0}, {400, 160}, btn)->AddComponent<Label>();
    bl->SetText("Bomb x3");
    bl->SetFontSize(64);
    bl->SetOutline(3, {0.3f, 0.05f, 0.05f, 1});
    bl->SetAlignment(engine::TextAlign::Center);
    bl->SetVerticalAlignment(VerticalAlign::Middle);

    UIRenderer uiRenderer;
    // The UI is submitted between BeginFrame and DrawFrame so that it belongs to this frame.
    renderer->BeginFrame(engine::Camera{}, engine::DirectionalLight{});
    uiRenderer.Submit(ui.world, *renderer);
    renderer->DrawFrame();
    // Pixels are read before Swap, because the back buffer's contents are undefined afterwards in
    // OpenGL. The picture is saved ahead of the colour checks, so a failed check still leaves an
    // image to look at.
    engine::Image shot = window->ReadPixels();
    const std::string out = std::string(PD_GEN_ASSETS_DIR) + "/../ui_render_view.png";
    EXPECT_TRUE(engine::SavePng(shot, out));
    window->Swap();

    // Each channel may differ by less than 8 of 255, and alpha is ignored. For 0.16 the target is
    // 40.8, so 33 to 48 pass.
    auto near = [](const std::uint8_t* px, engine::Color c) {
        return std::abs(px[0] - c.r * 255) < 8 && std::abs(px[1] - c.g * 255) < 8 && std::abs(px[2] - c.b * 255) < 8;
    };
    // The panel spans (45, 60)-(495, 320) on screen: its corner pixel is background, its inside panel colour.
    EXPECT_TRUE(near(shot.Pixel(46, 61), {0.16f, 0.18f, 0.26f, 1}));
    // Row 70 lies between the panel's top edge at 60 and the title box at 80, so no glyph can
    // cover this pixel.
    EXPECT_TRUE(near(shot.Pixel(270, 70), {0.97f, 0.95f, 0.90f, 1}));
    EXPECT_TRUE(near(shot.Pixel(60, 190), {0.97f, 0.95f, 0.90f, 1}));
    // The bar is filled on its left only.
    EXPECT_TRUE(near(shot.Pixel(120, 235), {0.35f, 0.75f, 1.0f, 1}));
    // The bar spans x 85 to 455 and 62% of its 370 pixels is about 229, so the fill ends near 314,
    // between the two samples.
    EXPECT_TRUE(near(shot.Pixel(400, 235), {0.85f, 0.85f, 0.85f, 1}));
    // Text drew dark pixels inside the title's box.
    int dark = 0;
    // The title's box covers rows 80 to 150. Its plain text has red 51 and is counted; the panel
    // at 247 and the coloured number at 232 are not, so "Score" alone must supply the dark pixels.
    for (int y = 85; y < 130; ++y)
        for (int x = 60; x < 480; ++x) dark += shot.Pixel(x, y)[0] < 100;
    EXPECT_GT(dark, 200);
    EXPECT_GT(renderer->Stats().uiQuads, 50);
}
