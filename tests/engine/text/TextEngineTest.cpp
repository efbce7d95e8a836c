/*
 * Tests text layout end to end: strings go through UTF-8 decoding, font fallback, shaping, line
 * breaking and alignment, and come out as positioned quads that point into the glyph atlas. The
 * fixture gives each test a fresh engine with one font chain per language, so the counters and the
 * cache start from nothing. Most tests call Layout and inspect the quads, finding a character's
 * quad by its cluster. The rest watch the caches, the atlas revisions and the log, or load and
 * unload fonts.
 */
#include "engine/text/TextEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TextTestFonts.h"
#include "engine/text/Utf8.h"

namespace {

using engine::GlyphQuad;
using engine::TextLayout;
using engine::TextStyle;
using textfixture::LogCapture;

// A chain lists fonts in order of preference: the script's own font comes first and Latin fills in
// what it lacks.
class TextEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        fonts = textfixture::LoadAll(text);
        ASSERT_TRUE(text.Fonts().IsValid(fonts.latin));
        ASSERT_TRUE(text.Fonts().IsValid(fonts.arabic));
        latin = text.CreateChain({fonts.latin}, "en");
        arabic = text.CreateChain({fonts.arabic, fonts.latin}, "ar");
        chinese = text.CreateChain({fonts.chinese, fonts.latin}, "zh-Hans");
        korean = text.CreateChain({fonts.korean, fonts.latin}, "ko");
        japanese = text.CreateChain({fonts.japanese, fonts.latin}, "ja");
    }

    TextStyle Style(engine::FontChainId chain, int px = 32) const {
        TextStyle s;
        s.chain = chain;
        s.pixelSize = px;
        return s;
    }

    // A cluster is the character's index in code points, not bytes. Returns the first match, or
    // null when the character has no quad of its own, as with a space.
    static const GlyphQuad* ByCluster(const TextLayout& l, uint32_t cluster) {
        for (const auto& q : l.quads)
            if (q.cluster == cluster) return &q;
        return nullptr;
    }

    engine::TextEngine text;
    textfixture::Fonts fonts{};
    engine::FontChainId latin = 0, arabic = 0, chinese = 0, korean = 0, japanese = 0;
};

TEST_F(TextEngineTest, ArabicLettersJoinIntoContextualForms) {
    // Seen has no dots, so each form is one glyph: initial, medial, final differ from the isolated one.
    auto isolated = text.Layout(Style(arabic), "س");
    auto joined = text.Layout(Style(arabic), "سسس");
    ASSERT_EQ(isolated->quads.size(), 1u);
    ASSERT_EQ(joined->quads.size(), 3u);
    std::set<uint32_t> forms;
    for (const auto& q : joined->quads) {
        EXPECT_NE(q.glyph, isolated->quads[0].glyph);
        EXPECT_EQ(q.font, fonts.arabic);
        forms.insert(q.glyph);
    }
    // Three distinct glyphs, together with the check against the isolated one, prove that all four
    // shapes of the letter differ.
    EXPECT_EQ(forms.size(), 3u);
}

TEST_F(TextEngineTest, ArabicReadsRightToLeft) {
    auto l = text.Layout(Style(arabic), "سلام");
    // Clusters follow reading order, so 0 is the first letter and belongs furthest right. The two
    // ends are used because the lam and alef between them may be drawn as one ligature.
    const GlyphQuad* first = ByCluster(*l, 0);
    const GlyphQuad* last = ByCluster(*l, 3);
    ASSERT_TRUE(first && last);
    EXPECT_GT(first->min.x, last->min.x);
}

TEST_F(TextEngineTest, DigitsInArabicKeepTheirOrderAndParenthesesFallBack) {
    // "score (123)": the paragraph is right to left, the number left to right; Naskh has no parentheses,
    // so they come from the Latin font.
    const std::string s = "النتيجة (123)";
    auto l = text.Layout(Style(arabic), s);
    std::u32string cps;
    // Decoding gives the indexes that clusters use. The Arabic word has 7 letters, so the
    // parenthesis is at 8 and the digit 1 at 9; byte offsets would be higher, as each of those
    // letters takes two bytes.
    engine::utf8::Decode(s, cps);
    const uint32_t one = static_cast<uint32_t>(cps.find(U'1'));
    const uint32_t open = static_cast<uint32_t>(cps.find(U'('));
    const GlyphQuad *q1 = ByCluster(*l, one), *q2 = ByCluster(*l, one + 1), *q3 = ByCluster(*l, one + 2);
    const GlyphQuad* word = ByCluster(*l, 0);
    const GlyphQuad* paren = ByCluster(*l, open);
    ASSERT_TRUE(q1 && q2 && q3 && word && paren);
    EXPECT_LT(q1->min.x, q2->min.x);
    EXPECT_LT(q2->min.x, q3->min.x);
    EXPECT_GT(word->min.x, q3->max.x);  // the word comes first, so it sits on the right
    EXPECT_EQ(paren->font, fonts.latin);
    EXPECT_EQ(word->font, fonts.arabic);
}

TEST_F(TextEngineTest, ChineseFallsBackToLatinForDigitsAndPunctuation) {
    auto l = text.Layout(Style(chinese), "最高分: 1024!");
    ASSERT_FALSE(l->quads.empty());
    for (const auto& q : l->quads) {
        // Glyph 0 is the font's missing-character glyph, so it must not appear once fallback has
        // run.
        EXPECT_NE(q.glyph, 0u) << "missing glyph at " << q.cluster;
        // Clusters 0 to 2 are the three Han characters; the colon, digits and exclamation mark
        // follow.
        const bool han = q.cluster < 3;
        EXPECT_EQ(q.font, han ? fonts.chinese : fonts.latin) << "cluster " << q.cluster;
    }
}

TEST_F(TextEngineTest, KoreanAndJapaneseDrawWithTheirOwnFonts) {
    struct Case {
        engine::FontChainId chain;
        engine::FontId font;
        const char* text;
        // Four syllables give four quads; the space between the words advances the pen but draws
        // nothing.
        size_t glyphs;
    } cases[] = {
        {korean, fonts.korean, "최고 점수", 4},
        {japanese, fonts.japanese, "ハイスコア", 5},
    };
    for (const auto& c : cases) {
        auto l = text.Layout(Style(c.chain), c.text);
        ASSERT_EQ(l->quads.size(), c.glyphs) << c.text;
        for (const auto& q : l->quads) {
            EXPECT_EQ(q.font, c.font) << c.text;
            EXPECT_NE(q.glyph, 0u) << c.text;
        }
    }
}

TEST_F(TextEngineTest, LinesBreakAtNewlinesAndWrapToTheWidth) {
    // Measured rather than fixed, so the wrap width below follows the font's real metrics: two
    // words fit on a line and a third does not.
    const float word = text.Layout(Style(latin), "alpha beta")->contentWidth;
    struct Case {
        const char* text;
        engine::FontChainId chain;
        float maxWidth;
        int lines;
    } cases[] = {
        {"alpha beta gamma delta", latin, 0, 1},
        {"alpha beta alpha beta", latin, word + 4, 2},
        {"alpha\nbeta", latin, 0, 2},
        {"alpha\n\nbeta", latin, 0, 3},
        {"supercalifragilistic", latin, 60, 0},  // 0: more than one, cut inside the word
        {"一二三四五六七八", chinese, 100, 0},
    };
    for (const auto& c : cases) {
        TextStyle s = Style(c.chain);
        s.maxWidth = c.maxWidth;
        auto l = text.Layout(s, c.text);
        if (c.lines > 0) {
            EXPECT_EQ(l->lineCount, c.lines) << c.text;
        } else {
            EXPECT_GT(l->lineCount, 1) << c.text;
        }
        // The height comes from the line count, not from the ink, so empty lines take up full
        // height too.
        EXPECT_FLOAT_EQ(l->size.y, static_cast<float>(l->lineCount) * l->lineHeight) << c.text;
        for (const auto& q : l->quads) {
            if (c.maxWidth > 0) {
                // Two pixels of slack, since a glyph's ink may reach slightly past its advance.
                EXPECT_LE(q.max.x, c.maxWidth + 2) << c.text;
            }
        }
    }
}

TEST_F(TextEngineTest, WrappedWordsMoveWholeToTheNextLine) {
    TextStyle s = Style(latin);
    s.maxWidth = text.Layout(Style(latin), "alpha beta")->contentWidth + 4;
    auto l = text.Layout(s, "alpha beta gamma");
    // "alpha " takes indexes 0 to 5 and "beta " 6 to 10, so gamma starts at 11.
    const GlyphQuad* g = ByCluster(*l, 11);  // 'g' of gamma
    const GlyphQuad* a = ByCluster(*l, 0);
    ASSERT_TRUE(g && a);
    // Y grows downwards: gamma's top lies below the bottom of alpha, with a pixel of tolerance.
    EXPECT_GT(g->min.y, a->max.y - 1);
    // The space at the break must not indent the new line; the 3 pixels allow for different side
    // bearings.
    EXPECT_NEAR(g->min.x, a->min.x, 3);
}

TEST_F(TextEngineTest, AlignmentPlacesLinesInTheBox) {
    for (auto align : {engine::TextAlign::Left, engine::TextAlign::Center, engine::TextAlign::Right}) {
        TextStyle s = Style(latin);
        s.maxWidth = 400;
        s.align = align;
        auto l = text.Layout(s, "Best 128");
        float lo = 1e9f, hi = -1e9f;
        for (const auto& q : l->quads) lo = std::min(lo, q.min.x), hi = std::max(hi, q.max.x);
        // Free space on each side of the ink in the 400-pixel box, compared below according to the
        // alignment.
        const float left = lo, right = 400 - hi;
        if (align == engine::TextAlign::Left) {
            EXPECT_LT(left, 4);
        }
        if (align == engine::TextAlign::Right) {
            EXPECT_LT(right, 4);
        }
        if (align == engine::TextAlign::Center) {
            EXPECT_NEAR(left, right, 4);
        }
        // With a width set, the reported size is that of the box, not of the shorter text.
        EXPECT_FLOAT_EQ(l->size.x, 400);
    }
}

TEST_F(TextEngineTest, ColourTagsColourTheirGlyphs) {
    struct Case {
        const char* text;
        const char* colours;  // per visible glyph: '0' label colour, 'r' red, 'g' green, '-' literal
        size_t logs;
    } cases[] = {
        {"a<color=#FF0000>b</color>c", "0r0", 0},
        {"<color=#FF0000>a<color=#00FF00>b</color>c</color>d", "rgr0", 0},
        {"<COLOR=\"#FF0000\">ab", "rr", 0},
        {"a</color>b", "00", 0},
        {"<color=#GG0000>x", "0000000000000000", 1},  // malformed: shown as text, logged once
        {"1 < 2 > 0", "00000", 0},
    };
    for (const auto& c : cases) {
        // Created anew for each case, so a message from one case cannot count towards the next.
        LogCapture logs;
        auto l = text.Layout(Style(latin), c.text);
        EXPECT_EQ(logs.CountTag("[Text]"), c.logs) << c.text;
        const std::string want = c.colours;
        ASSERT_EQ(l->quads.size(), want.size()) << c.text;
        for (size_t i = 0; i < want.size(); ++i) {
            // White stands in for the label colour, which the caller supplies when drawing; only
            // tagged glyphs carry their own.
            const engine::Color col = engine::QuadColor(*l, l->quads[i], engine::Color::White());
            if (want[i] == 'r') {
                EXPECT_EQ(col, (engine::Color{1, 0, 0, 1})) << c.text << " glyph " << i;
            }
            if (want[i] == 'g') {
                EXPECT_EQ(col, (engine::Color{0, 1, 0, 1})) << c.text << " glyph " << i;
            }
            if (want[i] == '0') {
                // Index 0 means the label colour, so untagged text can be recoloured without a new
                // layout.
                EXPECT_EQ(l->quads[i].colorIndex, 0) << c.text << " glyph " << i;
            }
        }
    }
}

TEST_F(TextEngineTest, SameTextAndStyleIsServedFromTheCacheWithoutShaping) {
    auto first = text.Layout(Style(arabic), "النتيجة 2048");
    const uint64_t shapes = text.ShapeCount();
    const uint32_t revision = text.Atlas().Page(0).revision;
    for (int i = 0; i < 3; ++i) {
        // A separate string object with equal content must hit as well: the lookup goes by the
        // text, not by its address.
        auto again = text.Layout(Style(arabic), std::string("النتيجة 2048"));
        EXPECT_EQ(again.get(), first.get());
    }
    EXPECT_EQ(text.ShapeCount(), shapes);
    EXPECT_EQ(text.Atlas().Page(0).revision, revision);
    // The first call was a miss, so only the three repeats count.
    EXPECT_EQ(text.HitCount(), 3u);

    // Any change that alters the layout is a new entry.
    TextStyle bigger = Style(arabic, 48);
    EXPECT_NE(text.Layout(bigger, "النتيجة 2048").get(), first.get());
    EXPECT_GT(text.ShapeCount(), shapes);
}

TEST_F(TextEngineTest, CacheDropsTheLeastRecentlyUsed) {
    engine::TextEngine small(engine::TextEngineConfig{1024, 2, 2});
    // Font and chain ids belong to the engine that made them, so this engine loads its own font.
    const auto chain = small.CreateChain({textfixture::LoadGameFont(
        small, "NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf")});
    TextStyle s = Style(chain);
    auto a = small.Layout(s, "a");
    // The cache holds two layouts here. After a, b, a, c it contains a and c; had the second a not
    // refreshed its place, a would have been dropped instead of b.
    small.Layout(s, "b");
    small.Layout(s, "a");  // a is now the most recent
    small.Layout(s, "c");  // evicts b
    EXPECT_EQ(small.CachedCount(), 2u);
    EXPECT_EQ(small.Layout(s, "a").get(), a.get());
    const uint64_t builds = small.BuildCount();
    small.Layout(s, "b");
    // One more build shows that b really was gone and had to be made again.
    EXPECT_EQ(small.BuildCount(), builds + 1);
}

TEST_F(TextEngineTest, AtlasPagesChangeOnlyForNewGlyphs) {
    text.Layout(Style(latin, 40), "abc");
    // Kept as a reference, so the later checks see the page's current state; the revision is
    // copied to have something to compare with.
    const auto& page = text.Atlas().Page(0);
    const uint32_t rev = page.revision;
    EXPECT_FALSE(page.dirty.Empty());
    // Acts as the renderer after an upload and clears the dirty area, so whatever turns dirty
    // later comes from a later layout.
    text.Atlas().MarkUploaded(0);
    text.Layout(Style(latin, 40), "cab");  // same glyphs, new text
    EXPECT_EQ(page.revision, rev);
    EXPECT_TRUE(page.dirty.Empty());
    text.Layout(Style(latin, 40), "xyz");
    EXPECT_GT(page.revision, rev);
    // Every quad's UVs point at inked pixels of its page.
    auto l = text.Layout(Style(latin, 40), "xyz");
    for (const auto& q : l->quads) {
        const auto& p = text.Atlas().Page(q.page);
        int ink = 0;
        // UVs are fractions of the page, so multiplying by its size gives pixels again. More than
        // 10 must have coverage above 128, which a quad aimed at blank space would fail.
        for (int y = int(q.uvMin.y * p.height); y < int(q.uvMax.y * p.height); ++y)
            for (int x = int(q.uvMin.x * p.width); x < int(q.uvMax.x * p.width); ++x) ink += p.pixels[y * p.width + x] > 128;
        EXPECT_GT(ink, 10);
    }
}

TEST_F(TextEngineTest, OutlineQuadsSurroundTheFill) {
    TextStyle s = Style(latin, 40);
    s.outlinePx = 3;
    auto l = text.Layout(s, "+64");
    // Outline and fill quads run in parallel: the same index means the same glyph.
    ASSERT_EQ(l->outlineQuads.size(), l->quads.size());
    for (size_t i = 0; i < l->quads.size(); ++i) {
        // A 3-pixel outline must stick out by at least 2, leaving one pixel for rounding.
        EXPECT_LE(l->outlineQuads[i].min.x, l->quads[i].min.x - 2);
        EXPECT_GE(l->outlineQuads[i].max.y, l->quads[i].max.y + 2);
        EXPECT_EQ(l->outlineQuads[i].glyph, l->quads[i].glyph);
    }
}

TEST_F(TextEngineTest, MissingOrBrokenFontsAreLoggedAndLabelsStayEmpty) {
    LogCapture logs;
    EXPECT_EQ(text.Fonts().Load("Fonts/NoSuchFont.ttf"), engine::kNoFont);
    EXPECT_EQ(text.Fonts().LoadFile(PD_TEST_DATA_DIR "/not_a_font.ttf"), engine::kNoFont);
    EXPECT_EQ(text.Fonts().Load("../../etc/passwd"), engine::kNoFont);
    EXPECT_EQ(logs.CountTag("[Text]"), 3u);

    EXPECT_EQ(text.CreateChain({engine::kNoFont}), engine::kNoChain);
    // An unusable chain still gives a layout object, only one without quads or lines, so callers
    // need no null check.
    auto empty = text.Layout(Style(engine::kNoChain), "hello");
    EXPECT_TRUE(empty->quads.empty());
    EXPECT_EQ(empty->lineCount, 0);
    text.Layout(Style(99), "again");  // logged once, not per label

    // A chain keeps working without its missing member.
    const auto partial = text.CreateChain({engine::kNoFont, fonts.latin});
    EXPECT_EQ(text.Layout(Style(partial), "ok")->quads.size(), 2u);
    // The failed loads account for three of these lines, so all the chain and label calls after
    // them add just two.
    EXPECT_EQ(logs.CountTag("[Text]"), 5u);
}

TEST_F(TextEngineTest, OddInputDoesNotBreakLayout) {
    // The literal is split after \xfe because b is a hex digit and would be read as part of the
    // escape. The 2000 letters have no place to break and must be cut to fit the width.
    const std::string cases[] = {"", "\n", "   ", std::string("a\xff\xfe" "b"), "\xe2\x82", "a\r\nb",
                                 std::string(2000, 'w'), "\xF0\x9F\x98\x80 emoji without emoji font"};
    for (const auto& c : cases) {
        TextStyle s = Style(arabic);
        s.maxWidth = 200;
        s.pixelSize = -5;  // clamped
        auto l = text.Layout(s, c);
        // The right edge is the 200-pixel width plus the usual 2 pixels of slack.
        for (const auto& q : l->quads) EXPECT_LE(q.max.x, 202.0f);
    }
    // A carriage return with its newline is one break, not two.
    EXPECT_EQ(text.Layout(Style(latin), "a\r\nb")->lineCount, 2);
}

// An overlong or surrogate sequence gives one U+FFFD for each byte, while a lead byte cut off by
// the end of the text gives one in total.
TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xF0\x9F\x92\xA3", U"\U0001F4A3"},
        {"\xC3", U"\uFFFD"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},      // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"a\x80z", U"a\uFFFDz"},
    };
    for (const auto& c : cases) {
        std::u32string got;
        engine::utf8::Decode(c.in, got);
        EXPECT_EQ(got, c.out);
        // Only well-formed input can make the round trip, as a replacement character no longer
        // tells which bytes it stood for.
        if (c.out.find(U'\uFFFD') == std::u32string::npos) {
            std::string back;
            for (char32_t cp : got) engine::utf8::Append(cp, back);
            EXPECT_EQ(back, c.in);
        }
    }
}

}  // namespace

TEST(TextEngineFonts, AnUnloadedFontLeavesItsChainsAndItsGlyphs) {
    engine::TextEngine text;
    const auto fonts = textfixture::LoadAll(text);
    const engine::FontChainId chain = text.CreateChain({fonts.japanese, fonts.latin}, "ja");
    engine::TextStyle style;
    style.chain = chain;
    text.Layout(style, "あそぶ Play 12");
    ASSERT_GT(text.Atlas().GlyphCount(), 0u);
    // Revision and byte count are read before the unload, which changes both.
    const uint32_t revision = text.Atlas().Page(0).revision;
    const size_t bytes = text.FontBytes();

    text.UnloadFont(fonts.japanese);
    EXPECT_FALSE(text.Fonts().IsValid(fonts.japanese));
    EXPECT_LT(text.FontBytes(), bytes);
    // The text also used Latin glyphs, so a count of zero means the whole atlas was emptied, not
    // just the Japanese part. Remaining fonts put their glyphs back at the next layout.
    EXPECT_EQ(text.Atlas().GlyphCount(), 0u);
    // The chain id stays valid; only the unloaded font leaves its list.
    EXPECT_EQ(text.Chain(chain)->faces, std::vector<engine::FontId>{fonts.latin});
    // The chain still draws its Latin part; the new page's revision is one the renderer never saw.
    auto layout = text.Layout(style, "Play 12");
    EXPECT_FALSE(layout->quads.empty());
    EXPECT_NE(text.Atlas().Page(0).revision, revision);
    text.UnloadFont(fonts.japanese);  // twice: nothing
}

// The name given to LoadBytes acts as the key: Load finds the font by it without touching a file,
// until UnloadFont forgets it.
TEST(TextEngineFonts, FontsFromMemoryAreFoundByName) {
    engine::TextEngine text;
    auto bytes = engine::paths::ReadFile("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
    ASSERT_TRUE(bytes);
    const engine::FontId id = text.Fonts().LoadBytes("latin-from-a-package", *bytes);
    ASSERT_TRUE(text.Fonts().IsValid(id));
    EXPECT_EQ(text.Fonts().Load("latin-from-a-package"), id);
    // A known name returns the existing id before the bytes are looked at, so even invalid data
    // does no harm here.
    EXPECT_EQ(text.Fonts().LoadBytes("latin-from-a-package", "not read again"), id);
    EXPECT_EQ(text.Fonts().LoadBytes("broken", "not a font"), engine::kNoFont);
    EXPECT_EQ(text.Fonts().LoadBytes("empty", ""), engine::kNoFont);
    text.UnloadFont(id);
    EXPECT_EQ(text.Fonts().Load("latin-from-a-package"), engine::kNoFont);
}
