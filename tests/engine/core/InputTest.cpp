/*
 * Queues pointer and back-key events on an Input, calls Dispatch, then checks what the handlers
 * counted or recorded. A press decides who gets the rest of that pointer's events, so the order of
 * the queued calls matters. Each test builds its own Input, and no state carries over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Input.h"

using namespace engine;

TEST(Input, PressTakenByHighPriorityHandlerKeepsItsDragAndRelease) {
    Input in;
    int ui = 0, board = 0;
    Vec2 press;
    in.AddHandler([&](const PointerEvent& e) {
        ++board;
        press = e.pressPosition;
        return true;
    }, 0);
    in.AddHandler([&](const PointerEvent& e) {
        ++ui;
        // Returns false for the later move and release, yet ui still reaches 3: taking the press
        // at y 50 is what counts.
        return e.type == PointerEvent::Type::Down && e.position.y < 100;  // a button at the top
    }, 10);

    in.QueuePointerDown(0, {10, 50});
    in.QueuePointerMove(0, {20, 500});
    in.QueuePointerUp(0, {20, 500});
    in.Dispatch();
    EXPECT_EQ(ui, 3);
    EXPECT_EQ(board, 0);

    // At y 400 the button declines the press, so it falls to the board, which gets the press, move
    // and release.
    in.QueuePointerDown(0, {10, 400});
    in.QueuePointerMove(0, {30, 420});
    in.QueuePointerUp(0, {30, 420});
    in.QueuePointerMove(0, {99, 99});  // hover after release: not a drag
    in.Dispatch();
    EXPECT_EQ(board, 3);
    EXPECT_EQ(press, (Vec2{10, 400}));
}

TEST(Input, BackKeyIsDownForOneFrame) {
    Input in;
    in.QueueBackKey();
    in.Dispatch();
    EXPECT_TRUE(in.BackKeyDown());
    // A second Dispatch with nothing queued ends the key press.
    in.Dispatch();
    EXPECT_FALSE(in.BackKeyDown());
}

TEST(Input, WithoutMultiTouchASecondFingerIsIgnoredUntilTheFirstLifts) {
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        Input in;
        in.SetMultiTouchEnabled(multi);
        std::vector<int> seen;
        in.AddHandler([&](const PointerEvent& e) {
            seen.push_back(e.pointerId);
            return true;
        });
        in.QueuePointerDown(1, {10, 10});
        in.QueuePointerDown(2, {50, 50});
        in.QueuePointerMove(2, {60, 60});
        in.QueuePointerUp(2, {60, 60});
        in.QueuePointerUp(1, {10, 10});
        in.QueuePointerDown(2, {70, 70});  // the first has lifted: this one counts
        in.Dispatch();
        // With multi off, the first three events of pointer 2 are dropped, which leaves down 1, up
        // 1, down 2.
        if (multi)
            EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 2, 1, 2}));
        else
            EXPECT_EQ(seen, (std::vector<int>{1, 1, 2}));
    }
}
