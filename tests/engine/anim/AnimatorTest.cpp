/*
 * Runs small clips through an Animator by stepping a World in fixed 0.02 s frames and checks what
 * comes out. Event names and the alpha track arrive at a Listener component on the same node,
 * while scale and position tracks are read back from the node itself. Most tests run one frame
 * before playing, so that the components have started, then trigger a clip and step on. The last
 * test builds its node from a template instead, which needs the asset roots and component types
 * registered first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/RegisterAnimComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// Copies each name and value into its own strings, because the string views are only arguments of
// the callback and the tests read the lists many frames later.
struct Listener : Component {
    std::vector<std::string> events;
    std::vector<std::pair<std::string, float>> values;
    void OnAnimationEvent(std::string_view e) override { events.emplace_back(e); }
    void OnAnimatedValue(std::string_view p, float v) override { values.emplace_back(std::string(p), v); }
};

// Counts warnings tagged "[Animator]" while it is alive. The sink holds a pointer to this object,
// so the object must stay where it is until the destructor removes the sink.
struct WarningCount {
    int count = 0;
    int id;
    WarningCount() {
        id = log::AddSink([](void* u, log::Level l, std::string_view tag, std::string_view) {
            if (l == log::Level::Warning && tag == "[Animator]") ++static_cast<WarningCount*>(u)->count;
        }, this);
    }
    ~WarningCount() { log::RemoveSink(id); }
};

// Builds a clip whose events sit at the start, the middle and the end: a duration of 0.1 puts them
// at 0, 0.05 and 0.1 s. The scale track changes the node, and the alpha track is reported to the
// Listener.
AnimationClip ShowClip(float duration, bool loop = false) {
    AnimationClip c;
    c.name = "Show";
    c.duration = duration;
    c.loop = loop;
    AnimationTrack scale;
    scale.property = "scale";
    scale.vectorKeys = {{0, {0, 0, 0}}, {duration, {2, 2, 2}}};
    AnimationTrack alpha;
    alpha.property = "alpha";
    alpha.keys = {{0, 0}, {duration, 1}};
    c.tracks = {scale, alpha};
    c.events = {{0, "Start"}, {duration / 2, "Middle"}, {duration, "End"}};
    return c;
}

class AnimatorTest : public ::testing::Test {
protected:
    // Declared first because the members below are initialised from it, in this order.
    World world;
    Node* node = world.CreateNode("View");
    Listener* listener = node->AddComponent<Listener>();
    Animator* anim = node->AddComponent<Animator>();
};

TEST_F(AnimatorTest, EventsFireOnceInOrderAndTheEndEventOnlyOnce) {
    anim->AddClip(ShowClip(0.1f));
    world.RunFrame(0.02f);  // Start
    anim->SetTrigger("Show");
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_TRUE(listener->events.empty()) << "events wait for the first update";
    // 20 frames make 0.4 s, four times the clip's length, so an End event that repeated after the
    // finish would show up in the list.
    for (int i = 0; i < 20; ++i) world.RunFrame(0.02f);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"Start", "Middle", "End"}));
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_FLOAT_EQ(node->LocalScale().x, 2.0f);
    ASSERT_FALSE(listener->values.empty());
    EXPECT_EQ(listener->values.back().first, "alpha");
    EXPECT_FLOAT_EQ(listener->values.back().second, 1.0f);
}

TEST_F(AnimatorTest, TimeZeroEventFiresOnFirstUpdateEvenWhenPausedIfUnscaled) {
    anim->AddClip(ShowClip(0.1f));
    anim->SetUseUnscaledTime(true);
    world.GetTime().timeScale = 0;
    world.RunFrame(0.02f);
    anim->Play("Show");
    // Only Start is due here: the playhead reaches 0.02 s and Middle waits at 0.05 s.
    world.RunFrame(0.02f);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"Start"}));
    for (int i = 0; i < 10; ++i) world.RunFrame(0.02f);
    EXPECT_EQ(listener->events.back(), "End");
    EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(AnimatorTest, ScaledClipHoldsWhileTimeScaleIsZero) {
    anim->AddClip(ShowClip(0.1f));
    world.GetTime().timeScale = 0;
    world.RunFrame(0.02f);
    anim->Play("Show");
    for (int i = 0; i < 20; ++i) world.RunFrame(0.02f);
    // The event at time zero fires although no scaled time passes, and it must not fire again in
    // the 19 frames that follow.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"Start"}));
    EXPECT_TRUE(anim->IsPlaying());
}

TEST_F(AnimatorTest, UnknownTriggerDoesNothingAndWarnsOnce) {
    anim->AddClip(ShowClip(0.1f));
    world.RunFrame(0.02f);
    anim->Play("Show");
    world.RunFrame(0.02f);
    // Made after the setup frames, so it counts only what SetTrigger reports.
    WarningCount warnings;
    anim->SetTrigger("Nope");
    EXPECT_EQ(warnings.count, 1);
    EXPECT_EQ(anim->CurrentClip(), "Show");
}

TEST_F(AnimatorTest, LoopingClipWrapsAndRefiresEachCycle) {
    anim->AddClip(ShowClip(0.1f, true));
    world.RunFrame(0.02f);
    anim->Play("Show");
    for (int i = 0; i < 10; ++i) world.RunFrame(0.02f);  // 0.2 s: two cycles
    int ends = 0;
    // End is due at 0.1 s and again at 0.2 s, the last frame of the run, so a wrap must not lose
    // an event lying exactly on the clip's end.
    for (auto& e : listener->events) ends += e == "End";
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(anim->IsPlaying());
}

TEST_F(AnimatorTest, HandlerStartingAnotherClipAtTheEndKeepsItPlaying) {
    anim->AddClip(ShowClip(0.04f));
    AnimationClip hide = ShowClip(0.04f);
    hide.name = "Hide";
    anim->AddClip(hide);
    struct Chain : Component {
        Animator* a = nullptr;
        void OnAnimationEvent(std::string_view e) override {
            // Starts a clip from inside the Animator's own event call. The check on the current
            // clip keeps the End of "Hide" from starting it again.
            if (e == "End" && a->CurrentClip() == "Show") a->Play("Hide");
        }
    };
    node->AddComponent<Chain>()->a = anim;
    world.RunFrame(0.02f);
    anim->Play("Show");
    // "Show" ends in the second frame, at 0.04 s. The third frame leaves "Hide" under way, so
    // finishing the old clip must not clear the playing state of the new one.
    for (int i = 0; i < 3; ++i) world.RunFrame(0.02f);
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_EQ(anim->CurrentClip(), "Hide");
}

TEST(AnimatorTemplate, ClipsReadFromDesignerFields) {
    World world;
    paths::SetAssetRoots({PD_TEST_DATA_DIR});
    RegisterAnimComponents();
    // Registered under the name the template uses, which has to happen before the template is
    // instantiated.
    ComponentRegistry::Instance().Add<Listener>("AnimListener");
    Node* n = world.Instantiate(world.LoadTemplate("Pulse").get());
    ASSERT_NE(n, nullptr);
    auto* a = n->GetComponent<Animator>();
    auto* l = n->GetComponent<Listener>();
    ASSERT_TRUE(a && l);
    EXPECT_TRUE(a->HasClip("Pulse"));
    EXPECT_FLOAT_EQ(a->Clips()[0].duration, 0.2f) << "derived from the last key when not given";
    world.RunFrame(0.02f);  // Start plays "playOnStart"
    EXPECT_TRUE(a->IsPlaying());
    for (int i = 0; i < 4; ++i) world.RunFrame(0.02f);  // 0.1 s (the first frame counted), half way
    EXPECT_NEAR(n->LocalPosition().y, 0.5f, 1e-4f) << "smooth is symmetric at the midpoint";
    // Brings the total to 15 frames or 0.3 s, past the 0.2 s clip, so the position must rest on
    // the last key and "Done" must have come once.
    for (int i = 0; i < 10; ++i) world.RunFrame(0.02f);
    EXPECT_EQ(l->events, (std::vector<std::string>{"Done"}));
    EXPECT_NEAR(n->LocalPosition().y, 1.0f, 1e-5f);
}

}  // namespace
