/*
 * Fills small glyph atlases with blocks of a single byte value and checks where they land. One
 * test spreads many sizes over several pages and compares the placements pairwise; the other fills
 * a single page until inserts are refused.
 */
#include "engine/text/GlyphAtlas.h"

#include <gtest/gtest.h>

#include <vector>

#include "TextTestFonts.h"

namespace {

TEST(GlyphAtlas, PackedGlyphsNeverOverlapAndKeepTheirPixels) {
    engine::GlyphAtlas atlas(256, 4);
    std::vector<uint8_t> px(40 * 40);
    std::vector<std::pair<engine::GlyphKey, engine::AtlasGlyph>> placed;
    for (uint32_t i = 0; i < 120; ++i) {
        // Widths run from 3 to 39 and heights from 5 to 35, so the 40x40 buffer covers the largest
        // block. For i = 5 the size is 38 by 8.
        const int w = 3 + static_cast<int>(i * 7 % 37), h = 5 + static_cast<int>(i * 13 % 31);
        // The fill is 1 to 120, different for each glyph and never the 0 of blank space, so the
        // top-left pixel read back later identifies its owner.
        std::fill(px.begin(), px.end(), static_cast<uint8_t>(i + 1));
        const engine::GlyphKey key{1, i, 32, 0};
        const auto* g = atlas.Insert(key, px.data(), w, h, 0, 0);
        ASSERT_NE(g, nullptr) << i;
        placed.emplace_back(key, *g);
    }
    for (size_t a = 0; a < placed.size(); ++a) {
        const auto& ga = placed[a].second;
        const auto& page = atlas.Page(ga.page);
        EXPECT_LE(ga.x + ga.w, page.width);
        EXPECT_LE(ga.y + ga.h, page.height);
        EXPECT_EQ(page.pixels[ga.y * page.width + ga.x], static_cast<uint8_t>(placed[a].first.glyph + 1));
        for (size_t b = a + 1; b < placed.size(); ++b) {
            const auto& gb = placed[b].second;
            if (ga.page != gb.page) continue;
            // Strict comparisons demand at least one free pixel between neighbours; blocks that
            // merely abut fail.
            const bool apart = ga.x + ga.w < gb.x || gb.x + gb.w < ga.x || ga.y + ga.h < gb.y || gb.y + gb.h < ga.y;
            EXPECT_TRUE(apart) << a << " and " << b << " touch";
        }
    }
    EXPECT_GT(atlas.PageCount(), 1u);
}

TEST(GlyphAtlas, FullAtlasRefusesGlyphsAndLogsOnce) {
    textfixture::LogCapture logs;
    engine::GlyphAtlas atlas(64, 1);
    std::vector<uint8_t> px(30 * 30, 255);
    int refused = 0;
    for (uint32_t i = 0; i < 10; ++i) refused += atlas.Insert({1, i, 32, 0}, px.data(), 30, 30, 0, 0) == nullptr;
    EXPECT_EQ(refused, 6);  // four 30x30 glyphs (with their gaps) fill a 64x64 page
    EXPECT_EQ(logs.CountTag("[Text]"), 1u);
    // Empty glyphs (spaces) take no room and are always accepted.
    EXPECT_NE(atlas.Insert({1, 999, 32, 0}, nullptr, 0, 0, 0, 0), nullptr);
    // 65 is wider than the 64-pixel page, so this glyph could not fit even an empty one.
    EXPECT_EQ(atlas.Insert({2, 1, 32, 0}, px.data(), 65, 10, 0, 0), nullptr);
}

}  // namespace
