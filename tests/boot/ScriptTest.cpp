/*
 * Checks the text form of input scripts in both directions. Parse turns lines into header values
 * and events ordered by frame, skipping lines it cannot use, and Format writes them so that they
 * parse back the same. Apply queues one frame's events on an Input and returns what is not input,
 * such as screenshots, pausing and quitting. The handlers hear of pointer events only after the
 * Dispatch that follows.
 */
#include <gtest/gtest.h>

#include "boot/Script.h"
#include "engine/core/Input.h"

using namespace boot;

TEST(Script, ParsesActionsSkipsBadLinesAndQueuesByFrame) {
    // Six lines survive. Dropped are a frame that is not a number, a coordinate of nan, the
    // unknown action "jump" and frame 0, as frames count from 1.
    auto s = Script::Parse(
        "# aim and launch\n"
        "5 press 540 1500\n"
        "6 drag 700 1500   # to the right\n"
        "7 release 700 1500\n"
        "7 screenshot shot.png\n"
        "3 back\n"
        "x tap 1 2\n"
        "8 tap nan 2\n"
        "9 jump\n"
        "0 back\n"
        "10 quit\n",
        "t");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Events().size(), 6u);
    // Written fifth but first in the list, because events are sorted by frame.
    EXPECT_EQ(s->Events().front().frame, 3);

    engine::Input in;
    int downs = 0, drags = 0, ups = 0;
    in.AddHandler([&](const engine::PointerEvent& e) {
        downs += e.type == engine::PointerEvent::Type::Down;
        drags += e.type == engine::PointerEvent::Type::Drag;
        ups += e.type == engine::PointerEvent::Type::Up;
        return true;
    });
    for (int f = 1; f <= 6; ++f) {
        auto a = s->Apply(f, in);
        in.Dispatch();
        // The back key holds for the one frame it was dispatched in.
        EXPECT_EQ(in.BackKeyDown(), f == 3);
        EXPECT_TRUE(a.screenshots.empty());
    }
    auto a7 = s->Apply(7, in);
    in.Dispatch();
    EXPECT_EQ(a7.screenshots, std::vector<std::string>{"shot.png"});
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(s->Apply(10, in).quit);
}

TEST(Script, ReadsTheHeaderOfARecordingAndWritesLinesThatReadBackTheSame) {
    auto s = Script::Parse(
        "seed 18446744073709551615\n"
        "frame-time 0.0166667\n"
        "screen 540 960\n"
        "ads instant\n"
        "frame-time 0\n"      // out of range: skipped, the first value kept
        "seed -3\n"           // not a whole number
        "4 press 540.25 1440.125 7\n"
        "4 drag 1 2 x\n"      // a pointer id is a number
        "5 pause\n6 resume\n"
        "ads off\n"           // header lines after events are refused
        "7 quit\n",
        "t");
    ASSERT_TRUE(s);
    const ScriptHeader& h = s->Header();
    // The largest 64-bit unsigned value, which a signed number or a double could not hold.
    EXPECT_EQ(h.seed, 18446744073709551615ULL);
    EXPECT_EQ(h.frameTime, 0.0166667f);
    ASSERT_TRUE(h.screen);
    EXPECT_EQ(h.screen->x, 540);
    EXPECT_EQ(h.ads, "instant");
    // Press, pause, resume and quit; the drag with a bad pointer id is skipped.
    ASSERT_EQ(s->Events().size(), 4u);
    EXPECT_EQ(s->Events()[0].pointerId, 7);

    engine::Input in;
    int pointer = -1;
    // The comma stores the id, then returns true to take the event.
    in.AddHandler([&](const engine::PointerEvent& e) { return pointer = e.pointerId, true; });
    s->Apply(4, in);
    in.Dispatch();
    EXPECT_EQ(pointer, 7);
    EXPECT_EQ(s->Apply(5, in).paused, true);
    EXPECT_EQ(s->Apply(6, in).paused, false);

    // Written and read again, every event and header value comes back bit for bit.
    std::string text = Script::Format(h);
    ScriptEvent odd;
    odd.frame = 12;
    odd.kind = ScriptEvent::Kind::Drag;
    // One third has no finite decimal form, so it comes back equal only if enough digits are
    // written.
    odd.position = {1.0f / 3.0f, 1919.9999f};
    odd.pointerId = 3;
    for (const ScriptEvent& e : s->Events()) text += Script::Format(e) + "\n";
    text += Script::Format(odd) + "\n";
    auto back = Script::Parse(text, "again");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Header().seed, h.seed);
    EXPECT_EQ(back->Header().frameTime, h.frameTime);
    EXPECT_EQ(back->Header().ads, h.ads);
    ASSERT_EQ(back->Events().size(), 5u);
    const ScriptEvent& e = back->Events().back();
    EXPECT_EQ(e.position.x, odd.position.x);
    EXPECT_EQ(e.position.y, odd.position.y);
    EXPECT_EQ(e.pointerId, 3);
    EXPECT_EQ(Script::Format(e), Script::Format(odd));

    // Typed text keeps its spaces, '#' and '%' through a line of its own.
    for (const std::string typed : {" ", "a #b", "50% ", "set_res 3 4"}) {
        ScriptEvent t;
        t.frame = 3;
        t.kind = ScriptEvent::Kind::Type;
        t.file = typed;
        auto read = Script::Parse(Script::Format(t) + "  # a comment\n", "typed");
        ASSERT_TRUE(read);
        ASSERT_EQ(read->Events().size(), 1u) << Script::Format(t);
        EXPECT_EQ(read->Events()[0].file, typed);
    }
}

TEST(Script, TypedTextAndKeysReachTheTextFieldQueue) {
    auto s = Script::Parse("2 type set_res 3 4  \n3 key enter\n4 key tab\n5 type\n", "t");
    ASSERT_TRUE(s);
    // Two of the four lines are skipped: "tab" is not an accepted key, and "type" needs a text.
    ASSERT_EQ(s->Events().size(), 2u);
    EXPECT_EQ(s->Events()[0].kind, ScriptEvent::Kind::Type);
    // Plain typed text loses its trailing spaces.
    EXPECT_EQ(s->Events()[0].file, "set_res 3 4");
    EXPECT_EQ(s->Events()[1].kind, ScriptEvent::Kind::Key);
    EXPECT_EQ(s->Events()[1].file, "enter");
    EXPECT_EQ(Script::Format(s->Events()[0]), "2 type set_res 3 4");
}
