#include "engine/render/RenderQuality.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr double kMs = 1e-3;

RenderQuality Four() { return RenderQuality({{2048, 4}, {1024, 4}, {0, 4}, {0, 0}}); }

// Feeds `frames` frames of this busy time (and room); the number of level changes on the way.
int Feed(RenderQuality& q, int frames, double busy, double room = -1) {
    int changes = 0;
    for (int i = 0; i < frames; ++i) changes += q.AddFrame(busy, room < 0 ? busy : room);
    return changes;
}

TEST(RenderQuality, StepsDownOneLevelPerWindowWhileFramesMissAndStopsAtTheCheapest) {
    RenderQuality q = Four();
    EXPECT_EQ(Feed(q, RenderQuality::kWindow - 1, 24 * kMs), 0);
    EXPECT_EQ(q.Level(), 0);
    EXPECT_EQ(Feed(q, 1, 24 * kMs), 1);
    EXPECT_EQ(q.Current(), (RenderQualityLevel{1024, 4}));
    Feed(q, 10 * RenderQuality::kWindow, 40 * kMs);
    EXPECT_EQ(q.Current(), (RenderQualityLevel{0, 0}));
}

TEST(RenderQuality, FramesWithinTheBudgetKeepTheBestAndAFewSlowOnesDoNotCount) {
    RenderQuality q = Four();
    for (int i = 0; i < 20 * RenderQuality::kWindow; ++i) q.AddFrame(i % 10 == 0 ? 50 * kMs : 12 * kMs);
    EXPECT_EQ(q.Level(), 0);
}

TEST(RenderQuality, StepsBackUpOnlyWhenTheStepFitsAndRetriesAfterItsCostIsForgotten) {
    RenderQuality q = Four();
    Feed(q, RenderQuality::kWindow, 20 * kMs);  // best level measured at 20 ms: down
    ASSERT_EQ(q.Level(), 1);
    // 7 ms now, but the level above cost 20 ms a moment ago: stay.
    EXPECT_EQ(Feed(q, RenderQuality::kForgetFrames - RenderQuality::kWindow, 7 * kMs), 0);
    EXPECT_EQ(q.Level(), 1);
    // Once that is old news, twice the present cost fits the budget: try the better level again.
    Feed(q, 2 * RenderQuality::kWindow, 7 * kMs);
    EXPECT_EQ(q.Level(), 0);
}

TEST(RenderQuality, FromTheCheapestItClimbsAStepAWindowWhileThereIsRoom) {
    RenderQuality q = Four();
    q.Reset(q.LevelCount() - 1);
    EXPECT_EQ(q.Current(), (RenderQualityLevel{0, 0}));
    EXPECT_EQ(Feed(q, 3 * RenderQuality::kWindow, 3 * kMs), 3);
    EXPECT_EQ(q.Level(), 0);
    // A slow machine stays where it started.
    q.Reset(q.LevelCount() - 1);
    EXPECT_EQ(Feed(q, 10 * RenderQuality::kWindow, 12 * kMs), 0);
}

TEST(RenderQuality, TimeSpentWaitingForTheDisplayCountsAsRoom) {
    RenderQuality q = Four();
    Feed(q, 2 * RenderQuality::kWindow, 34 * kMs);  // missing vsync: two steps down
    ASSERT_EQ(q.Level(), 2);
    // Held to 16.6 ms by vsync, 5 ms of it work: the step up is tried once the old cost is forgotten.
    Feed(q, RenderQuality::kForgetFrames + RenderQuality::kWindow, 16.6 * kMs, 5 * kMs);
    EXPECT_LT(q.Level(), 2);
}

}  // namespace
}  // namespace engine
