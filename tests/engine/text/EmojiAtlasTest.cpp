/*
 * Checks the emoji atlas from both sides: what its index says about each sprite, and what the
 * decoded pixels look like. The fixture points the asset roots at the build folders, loads the
 * index, then the RGBA pixels, and stops the test if either step fails or the sizes disagree.
 * Stats reduces one sprite's cell to counts and means, which the cell and channel tests judge
 * against loose thresholds. The later tests cover the raw pixel file's fallback to the image and
 * the refusal of bad indexes.
 */
#include "engine/text/EmojiAtlas.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "TextTestFonts.h"
#include "tests/support/TempPath.h"

namespace {

// Totals for one cell; r, g and b are sums while Stats loops and means over the opaque pixels when
// it returns.
struct CellStats {
    int opaque = 0;     // alpha > 0
    int colourful = 0;  // opaque and clearly not grey
    double r = 0, g = 0, b = 0;
    double edgeBrightness = 0;  // mean max(r,g,b) of half-transparent pixels
    int edges = 0;
    bool borderClear = true;  // the padding ring is transparent
};

class EmojiAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
        ASSERT_TRUE(atlas.Load()) << "build the plumdrop_emoji_atlas target first";
        ASSERT_TRUE(atlas.LoadPixels(rgba, width, height));
        ASSERT_EQ(width, atlas.Width());
        ASSERT_EQ(height, atlas.Height());
    }

    // Needs the pixels SetUp loaded and a rect inside the image, since it indexes rgba directly.
    CellStats Stats(const engine::EmojiSprite& s) const {
        CellStats st;
        for (int y = s.rect.y; y < s.rect.y + s.rect.h; ++y)
            for (int x = s.rect.x; x < s.rect.x + s.rect.w; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                const bool border = x == s.rect.x || y == s.rect.y || x == s.rect.x + s.rect.w - 1 ||
                                    y == s.rect.y + s.rect.h - 1;
                // Skipped before the border check, so colour bytes under zero alpha affect no
                // result.
                if (p[3] == 0) continue;
                if (border) st.borderClear = false;
                ++st.opaque;
                const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
                // A spread above 40 between the strongest and weakest channel counts as colour:
                // 200, 180, 150 gives 50 and counts, 128, 120, 110 gives 18 and does not.
                if (hi - lo > 40) ++st.colourful;
                st.r += p[0], st.g += p[1], st.b += p[2];
                // Alpha 21 to 234 picks the soft rim, leaving out nearly invisible and nearly
                // solid pixels.
                if (p[3] > 20 && p[3] < 235) st.edgeBrightness += hi, ++st.edges;
            }
        // A cell without opaque or edge pixels keeps zeros instead of dividing by zero.
        if (st.opaque) st.r /= st.opaque, st.g /= st.opaque, st.b /= st.opaque;
        if (st.edges) st.edgeBrightness /= st.edges;
        return st;
    }

    engine::EmojiAtlas atlas;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
};

// Values run from 0 without gaps, and looking a sprite up by value or by name must give the same
// object, not an equal copy.
TEST_F(EmojiAtlasTest, ProgressionHasEveryValueInOrder) {
    ASSERT_GE(atlas.ProgressionCount(), 24);
    for (int v = 0; v < atlas.ProgressionCount(); ++v) {
        const auto* s = atlas.ByValue(v);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->value, v);
        EXPECT_EQ(atlas.ByName(s->name), s);
    }
    EXPECT_EQ(atlas.ByValue(-1), nullptr);
    EXPECT_EQ(atlas.ByValue(atlas.ProgressionCount()), nullptr);
    for (const char* key : {"bomb", "heart", "gear", "trophy", "star", "home", "speaker_on", "speaker_off"})
        EXPECT_NE(atlas.ByName(key), nullptr) << key;
}

TEST_F(EmojiAtlasTest, CellsAreInkedColouredAndPadded) {
    int colourfulCells = 0;
    for (const auto& s : atlas.Sprites()) {
        const CellStats st = Stats(s);
        const int area = s.rect.w * s.rect.h;
        // A 64x64 cell, for example, needs more than 512 pixels with some alpha.
        EXPECT_GT(st.opaque, area / 8) << s.name << " is nearly empty";
        EXPECT_TRUE(st.borderClear) << s.name << " touches its cell edge";
        // Straight alpha done right: soft edges keep their colour instead of fading to black.
        if (st.edges > 20) {
            EXPECT_GT(st.edgeBrightness, 60) << s.name << " has dark fringes";
        }
        // The comparison adds 0 or 1: with 1000 opaque pixels a cell counts from 101 colourful
        // ones.
        colourfulCells += st.colourful > st.opaque / 10;
    }
    // Grey coverage on black would mean the colour bitmaps were lost.
    EXPECT_GT(colourfulCells, static_cast<int>(atlas.Sprites().size()) * 3 / 4);
}

TEST_F(EmojiAtlasTest, ChannelsAreInRgbOrder) {
    // The fox is orange and the globe icon blue: swapped red and blue would show at once.
    const CellStats fox = Stats(*atlas.ByName("fox"));
    const CellStats globe = Stats(*atlas.ByName("globe"));
    const CellStats heart = Stats(*atlas.ByName("heart"));
    EXPECT_GT(fox.r, fox.b + 60);
    EXPECT_GT(globe.b, globe.r + 60);
    EXPECT_GT(heart.r, heart.g + 100);
}

TEST_F(EmojiAtlasTest, UndecodedPixelsMatchTheImageAndAShortFileFallsBackToIt) {
    // The packaged raw pixels are what the PNG decodes to.
    int w = 0, h = 0, n = 0;
    // The last argument forces four channels, so the bytes line up with rgba whatever channel
    // count the file reports in n.
    stbi_uc* png = stbi_load(atlas.ImagePath().c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr);
    // Must come before the comparison, which reads as many bytes from png as rgba holds.
    ASSERT_EQ(size_t(w) * size_t(h) * 4, rgba.size());
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), png));
    stbi_image_free(png);

    // A raw file of the wrong size is ignored with a warning; the image still gives the pixels.
    namespace fs = std::filesystem;
    const pd::test::ScratchDir scratch(pd::test::TempPath("atlas-raw"));
    const fs::path& dir = scratch.Path();
    const fs::path src = fs::path(atlas.ImagePath()).parent_path();
    fs::copy_file(src / "emoji_atlas.json", dir / "emoji_atlas.json", fs::copy_options::overwrite_existing);
    fs::copy_file(src / "emoji_atlas.png", dir / "emoji_atlas.png", fs::copy_options::overwrite_existing);
    // The temporary stream closes at the end of this statement, so the five bytes are on disk
    // before the atlas looks at them.
    std::ofstream(dir / "emoji_atlas.rgba", std::ios::binary) << "short";
    textfixture::LogCapture logs;
    engine::EmojiAtlas copy;
    ASSERT_TRUE(copy.LoadFile((dir / "emoji_atlas.json").string()));
    std::vector<uint8_t> px;
    int cw = 0, ch = 0;
    ASSERT_TRUE(copy.LoadPixels(px, cw, ch));
    EXPECT_EQ(px, rgba);
    EXPECT_EQ(logs.CountTag("[Emoji]"), 1u);
}

// A refused file logs one line and leaves the atlas unloaded, so lookups still answer null.
TEST(EmojiAtlasFile, BadIndexIsRefusedAndLogged) {
    textfixture::LogCapture logs;
    engine::EmojiAtlas atlas;
    EXPECT_FALSE(atlas.LoadFile(PD_TEST_DATA_DIR "/bad_atlas.json"));  // image name climbs out of its folder
    EXPECT_FALSE(atlas.LoadFile(PD_TEST_DATA_DIR "/missing.json"));
    EXPECT_FALSE(atlas.LoadFile(PD_TEST_DATA_DIR "/not_a_font.ttf"));   // not JSON
    EXPECT_FALSE(atlas.IsLoaded());
    EXPECT_EQ(atlas.ByValue(0), nullptr);
    EXPECT_EQ(logs.CountTag("[Emoji]"), 3u);
}

}  // namespace
