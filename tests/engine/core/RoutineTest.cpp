/*
 * Runs coroutines on a host component and checks at which frame, and after which event, they move
 * on. StartRoutine runs a routine up to its first wait, and World::RunFrame resumes it from there.
 * The routines write to a log or a stage number owned by the test, so progress can be read between
 * frames. Stopping a routine, its node's deactivation or destruction, and an exception are checked
 * as ways to end one early.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

using namespace engine;

namespace {

struct Host : Component {};

struct Done : AsyncOperation {
    // Lets a test complete the operation at a moment of its choosing.
    void Finish() { Complete(); }
};

class RoutineTest : public ::testing::Test {
protected:
    // One frame is run first, so the host is not brand new when a routine starts on it.
    void SetUp() override {
        host = world.CreateNode("host")->AddComponent<Host>();
        world.RunFrame(0.02f);
    }
    World world;
    Host* host = nullptr;
    std::vector<std::string> log;
};

// The coroutine keeps references, not copies, so the log and the world must outlive it. The
// fixture holds both.
Routine Steps(std::vector<std::string>& log, World& w) {
    log.push_back("start@" + std::to_string(w.GetTime().frameCount));
    co_await NextFrame{};
    log.push_back("next@" + std::to_string(w.GetTime().frameCount));
    co_await WaitForEndOfFrame{};
    log.push_back("eof@" + std::to_string(w.GetTime().frameCount));
}

TEST_F(RoutineTest, RunsAtOnceToFirstWaitThenPerFrame) {
    uint64_t f = world.GetTime().frameCount;
    auto h = host->StartRoutine(Steps(log, world));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "start@" + std::to_string(f));
    world.RunFrame(0.02f);
    // Both waits end in frame f + 1: the end-of-frame wait begun there is met by that same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"start@" + std::to_string(f), "next@" + std::to_string(f + 1),
                                             "eof@" + std::to_string(f + 1)}));
    EXPECT_TRUE(h->done);
    EXPECT_EQ(world.RoutineCount(), 0u);
}

Routine Child(std::vector<std::string>& log) {
    log.push_back("child in");
    co_await NextFrame{};
    log.push_back("child out");
}
Routine Parent(std::vector<std::string>& log) {
    co_await Child(log);
    log.push_back("parent after");
    // The log never gets that long, so the parent stays suspended until its owner is destroyed.
    co_await WaitUntil{[&] { return log.size() > 100; }};
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndThenParentContinues) {
    auto h = host->StartRoutine(Parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"child in"}));
    world.RunFrame(0.02f);
    // The child's end and the parent's next line share one frame; returning from a nested routine
    // costs no extra frame.
    EXPECT_EQ(log, (std::vector<std::string>{"child in", "child out", "parent after"}));
    EXPECT_FALSE(h->done);
    // Stopped with its owner: the parent's frame (and the finished child) are freed.
    world.Destroy(host->GetNode());
    EXPECT_TRUE(h->done);
    world.RunFrame(0.02f);
    EXPECT_EQ(world.RoutineCount(), 0u);
}

Routine Timed(int& stage, float scaled, float real) {
    co_await WaitForSeconds{scaled};
    stage = 1;
    co_await WaitForSecondsRealtime{real};
    stage = 2;
}

TEST_F(RoutineTest, ScaledWaitsStopAtTimeScaleZeroRealOnesDoNot) {
    int stage = 0;
    host->StartRoutine(Timed(stage, 0.1f, 0.1f));
    world.GetTime().timeScale = 0;
    // Twenty frames make 0.4 real seconds, well past the 0.1 wait, but no scaled time passes.
    for (int i = 0; i < 20; ++i) world.RunFrame(0.02f);
    EXPECT_EQ(stage, 0);
    world.GetTime().timeScale = 1;
    // Five frames of 0.02 cover the 0.1 scaled wait. The realtime wait starts only after it, so
    // the stage is still 1 here.
    for (int i = 0; i < 5; ++i) world.RunFrame(0.02f);
    EXPECT_EQ(stage, 1);
    world.GetTime().timeScale = 0;
    for (int i = 0; i < 5; ++i) world.RunFrame(0.02f);
    EXPECT_EQ(stage, 2);
}

// The shared pointer is taken by value, so the suspended routine holds its own share of the
// operation.
Routine WaitOp(std::shared_ptr<Done> op, RoutineHandle other, int& stage) {
    co_await op;
    stage = 1;
    co_await other;
    stage = 2;
}
Routine Forever() {
    // Has no end of its own, so a routine waiting on it can go on only once it is stopped.
    for (;;) co_await NextFrame{};
}

TEST_F(RoutineTest, WaitsOnOperationsAndOtherRoutines) {
    auto op = std::make_shared<Done>();
    int stage = 0;
    auto other = host->StartRoutine(Forever());
    host->StartRoutine(WaitOp(op, other, stage));
    world.RunFrame(0.02f);
    EXPECT_EQ(stage, 0);
    op->Finish();
    world.RunFrame(0.02f);
    EXPECT_EQ(stage, 1);
    host->StopRoutine(other);
    world.RunFrame(0.02f);
    EXPECT_EQ(stage, 2);
}

TEST_F(RoutineTest, DeactivationStopsRoutines) {
    int stage = 0;
    auto h = host->StartRoutine(Timed(stage, 0.05f, 0));
    host->GetNode()->SetActive(false);
    EXPECT_TRUE(h->done);
    host->GetNode()->SetActive(true);
    // These 0.2 seconds would outlast the 0.05 wait, so stage 0 shows that reactivation does not
    // revive the routine.
    for (int i = 0; i < 10; ++i) world.RunFrame(0.02f);
    EXPECT_EQ(stage, 0);
}

Routine Throws() {
    // Moves the throw out of StartRoutine and into the next RunFrame, which must not let it
    // escape.
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
    auto h = host->StartRoutine(Throws());
    world.RunFrame(0.02f);
    EXPECT_TRUE(h->done);
}

}  // namespace
