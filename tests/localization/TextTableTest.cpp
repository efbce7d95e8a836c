/*
 * Checks the bar-separated text format on a table parsed from memory, then that the packaged
 * English table loads with its 43 numbered closing phrases while an unknown language code gives no
 * table.
 */
#include <gtest/gtest.h>

#include "engine/core/Paths.h"
#include "localization/TextTable.h"

TEST(TextTable, ReadsTheLineFormat) {
    TextTable t = TextTable::Parse(
        "HELLO|Hello\n"
        "\n   \n"
        "TWO|one\\ntwo|ignored\n"
        "HELLO|second wins not\n"
        "NOBAR\n"
        "CR|text\r\n"
        "LAST|no newline");
    ASSERT_TRUE(t.Find("HELLO"));
    EXPECT_EQ(*t.Find("HELLO"), "Hello");
    EXPECT_EQ(*t.Find("TWO"), "one\ntwo");
    EXPECT_EQ(*t.Find("CR"), "text\r");  // nothing is trimmed
    EXPECT_EQ(*t.Find("LAST"), "no newline");
    EXPECT_EQ(t.Find("NOBAR"), nullptr);
    // HELLO, TWO, CR and LAST count; blank lines, the repeated HELLO and NOBAR add nothing.
    EXPECT_EQ(t.Size(), 4u);
}

TEST(TextTable, EnglishHasEveryClosingPhrase) {
    engine::paths::SetAssetRoots({PD_ASSETS_DIR});
    auto en = TextTable::LoadPackaged("EN");
    ASSERT_TRUE(en);
    for (int i = 1; i <= 43; ++i) EXPECT_TRUE(en->Find("ENDING_PHRASE_" + std::to_string(i))) << i;
    EXPECT_FALSE(TextTable::LoadPackaged("XX"));
}
