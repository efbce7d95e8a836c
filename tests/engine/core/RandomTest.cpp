/*
 * Draws from three generators in step to check that equal seeds agree, another seed differs, and
 * values stay in range.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"

using namespace engine;

TEST(Random, SameSeedSameSequenceAndRangesHold) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        int x = a.Range(0, 5);
        EXPECT_EQ(x, b.Range(0, 5));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 5);
        differs |= x != c.Range(0, 5);
        float f = a.Range(-1.0f, 2.0f);
        // Results are dropped; the draws keep all three sequences level.
        b.Range(-1.0f, 2.0f);
        c.Range(-1.0f, 2.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 2.0f);
    }
    EXPECT_TRUE(differs);
    // An empty range gives its lower bound.
    EXPECT_EQ(a.Range(3, 3), 3);
}
