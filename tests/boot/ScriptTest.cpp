#include <gtest/gtest.h>

#include "boot/Script.h"
#include "engine/core/Input.h"

using namespace boot;

TEST(Script, ParsesActionsSkipsBadLinesAndQueuesByFrame) {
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

TEST(Script, TypedTextAndKeysReachTheTextFieldQueue) {
    auto s = Script::Parse("2 type set_res 3 4  \n3 key enter\n4 key tab\n5 type\n", "t");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Events().size(), 2u);
    EXPECT_EQ(s->Events()[0].kind, ScriptEvent::Kind::Type);
    EXPECT_EQ(s->Events()[0].file, "set_res 3 4");
    EXPECT_EQ(s->Events()[1].kind, ScriptEvent::Kind::Key);
    EXPECT_EQ(s->Events()[1].file, "enter");
}
