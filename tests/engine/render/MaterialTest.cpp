/*
 * Checks three CPU-side pieces of rendering that need no GL context: the colour table of a
 * material, the merging of UI quads into draw commands, and PNG saving and loading. The batch test
 * inspects the recorded commands and vertices instead of pixels. The image test goes through a
 * temporary file, which it deletes and then uses as a missing path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/render/UiBatch.h"
#include "tests/support/TempPath.h"

namespace engine {
namespace {

TEST(Material, CopiesAreIndependentInstances) {
    Material shared = Material::Gradient({1, 1, 1, 1}, {0, 1, 0, 1});
    Material mine = shared;
    mine.SetColor("_ColorTop", {1, 0, 0, 1});
    // A gradient takes its bottom colour from _Color and its top from _ColorTop, so both ends of
    // the copy change here while the source keeps its white top.
    mine.SetColor("_Color", {0, 0, 1, 1});
    Color top, bottom;
    shared.GradientColors(top, bottom);
    EXPECT_EQ(top, (Color{1, 1, 1, 1}));
    mine.GradientColors(top, bottom);
    EXPECT_EQ(top, (Color{1, 0, 0, 1}));
    EXPECT_EQ(bottom, (Color{0, 0, 1, 1}));

    Material sky = Material::Sky({0, 0, 1, 1}, {1, 1, 0, 1});
    // A sky names its top colour _Color2, so this replaces the top and leaves the bottom as built.
    sky.SetColor("_Color2", {0.5f, 0.5f, 1, 1});
    sky.GradientColors(top, bottom);
    EXPECT_EQ(top, (Color{0.5f, 0.5f, 1, 1}));
    EXPECT_EQ(bottom, (Color{1, 1, 0, 1}));
}

TEST(Material, MissingColourGivesFallbackAndFullTableRefuses) {
    Material m;
    EXPECT_EQ(m.GetColor("_Color"), Color::White());
    EXPECT_EQ(m.GetColor("_Nope", Color::Black()), Color::Black());
    // All kMaxColors new names are accepted, so a default material starts with an empty table; the
    // white read above was the fallback.
    for (int i = 0; i < Material::kMaxColors; ++i) EXPECT_TRUE(m.SetColor("_C" + std::to_string(i), Color::Black()));
    EXPECT_FALSE(m.SetColor("_OneTooMany", Color::Black()));
    EXPECT_TRUE(m.SetColor("_C0", Color::White())) << "existing names still update";
    EXPECT_FALSE(m.SetColor(std::string(40, 'x'), Color::Black()));
}

TEST(UiBatch, MergesQuadsUntilTextureOrClipChangesAndDropsFullyClipped) {
    UiBatch ui;
    Texture texA, texB;  // empty: the batch only compares their addresses
    const Texture* a = &texA;
    const Texture* b = &texB;
    ui.DrawSprite(a, {0, 0, 10, 10});
    ui.DrawSprite(a, {10, 0, 10, 10});
    ui.DrawSprite(b, {20, 0, 10, 10});
    ui.PushClip({0, 0, 50, 50});
    ui.DrawSprite(b, {0, 0, 10, 10});
    ui.DrawSprite(b, {60, 60, 10, 10});  // outside the clip
    ui.PushClip({100, 100, 10, 10});     // nested: the intersection is empty
    ui.DrawSprite(b, {100, 100, 5, 5});
    ui.PopClip();
    ui.PopClip();
    // The two quads on a merge into one command of 12 indices. The first b quad needs a new
    // command for its texture, and the second b quad another because a clip is now active. The two
    // fully clipped quads add nothing, which leaves 4 quads of 4 vertices, 16 in all.
    ASSERT_EQ(ui.Commands().size(), 3u);
    EXPECT_EQ(ui.Commands()[0].indexCount, 12u);
    EXPECT_EQ(ui.Commands()[1].indexCount, 6u);
    EXPECT_TRUE(ui.Commands()[2].clipped);
    EXPECT_EQ(ui.Vertices().size(), 16u);
    EXPECT_EQ(ui.Vertices()[0].position, (Vec2{0, 0}));
    EXPECT_EQ(ui.Vertices()[2].position, (Vec2{10, 10}));
}

TEST(Image, PngRoundTripsExactly) {
    Image img;
    img.width = 5;
    img.height = 3;
    // Each channel follows its own formula and alpha stays below 255, so swapped channels or a
    // dropped alpha would show up in the comparison.
    for (int i = 0; i < img.width * img.height; ++i)
        img.rgba.insert(img.rgba.end(), {std::uint8_t(i * 17), std::uint8_t(255 - i), std::uint8_t(i * 3), std::uint8_t(128 + i)});
    std::string path = pd::test::TempPath("render_roundtrip").string() + ".png";
    ASSERT_TRUE(SavePng(img, path));
    auto back = LoadImageFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 5);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->rgba, img.rgba);
    std::remove(path.c_str());

    EXPECT_FALSE(LoadImageFile(path).has_value());
    const char junk[] = "not a png";
    EXPECT_FALSE(LoadImageMemory(junk, sizeof junk).has_value());
    EXPECT_FALSE(SavePng(Image{}, path));
}

}  // namespace
}  // namespace engine
