/*
 * Records a short run of input to a file and loads it back as a Script. The recorder is attached
 * to an Input and notes what Dispatch hands out, not what was queued, under the frame number last
 * given to BeginFrame. Pauses are reported to it directly, and Close adds the final quit.
 */
#include <gtest/gtest.h>


#include <filesystem>

#include "boot/Recorder.h"
#include "boot/Script.h"
#include "engine/core/Input.h"
#include "tests/support/TempPath.h"

using namespace boot;
namespace fs = std::filesystem;

TEST(Recorder, WritesWhatTheFrameLoopHandedOutAndReadsBackAsAScript) {
    const fs::path file = pd::test::TempPath("plumdrop-recorder").string() + ".rec";
    engine::Input in;
    in.AddHandler([](const engine::PointerEvent&) { return true; });
    {
        Recorder r;
        ASSERT_TRUE(r.Open(file.string(), {7, 0.02f, engine::Vec2{540, 960}, "instant"}));
        r.Attach(in);
        r.BeginFrame(3);
        in.QueuePointerMove(0, {10, 10});  // hovering: dropped by the input, so not recorded
        in.QueuePointerDown(2, {100.5f, 200.25f});
        in.QueuePointerDown(2, {1, 1});  // a second press of a held pointer: dropped too
        in.Dispatch();
        r.BeginFrame(4);
        in.QueuePointerMove(2, {120, 200});
        in.QueuePointerUp(2, {130, 200});
        in.QueueBackKey();
        in.Dispatch();
        r.BeginFrame(6);
        r.Paused(true);
        EXPECT_TRUE(r.Close(9));
        // After the close nothing more is heard.
        in.QueuePointerDown(0, {5, 5});
        in.Dispatch();
    }
    auto s = Script::Load(file.string());
    // Removed before the first assertion, so a failing test leaves no file behind.
    fs::remove(file);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Header().seed, 7u);
    // Compared exactly: the text form must give back the same float.
    EXPECT_EQ(s->Header().frameTime, 0.02f);
    EXPECT_EQ(s->Header().ads, "instant");
    using K = ScriptEvent::Kind;
    // In frame 4 the back key was queued last but comes first in the script, ahead of the drag and
    // the release. The quit at 9 comes from Close(9).
    const std::vector<std::pair<int, K>> want = {{3, K::Press}, {4, K::Back},  {4, K::Drag},
                                                 {4, K::Release}, {6, K::Pause}, {9, K::Quit}};
    ASSERT_EQ(s->Events().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(s->Events()[i].frame, want[i].first) << i;
        EXPECT_EQ(s->Events()[i].kind, want[i].second) << i;
    }
    EXPECT_EQ(s->Events()[0].pointerId, 2);
    EXPECT_EQ(s->Events()[0].position.x, 100.5f);
    EXPECT_EQ(s->Events()[0].position.y, 200.25f);
}
