/*
 * Takes particle effects through starting, emitting, ageing, stopping, hiding and loading from a
 * template. Time moves only when a test runs a frame, in steps of 0.02 s, so lifetimes can be
 * measured by counting frames. Burst and Confetti release their particles when played and end with
 * them, while Trail emits as its node moves and needs Stop, so the two kinds are checked for
 * different endings.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Node.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/scene/ParticleEffect.h"
#include "engine/scene/RegisterSceneComponents.h"
#include "tests/engine/scene/SceneTestSupport.h"

using namespace engine;
using engine::test::LogCapture;

namespace {

class ParticleEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSceneComponents();
        world = std::make_unique<World>();
        world->CreateScene("Test");
    }
    ParticleEffect* Effect(const char* look, bool playOnAwake, int count = 24) {
        // Fields go in before the node becomes active, as a template would set them.
        Node* n = world->CreateNode(look);
        // On an active node, AddComponent could start the effect with the default look and count
        // before the assignments below.
        n->SetActive(false);
        auto* e = n->AddComponent<ParticleEffect>();
        e->look = look;
        e->count = count;
        e->playOnAwake = playOnAwake;
        n->SetActive(true);
        return e;
    }
    // Frames until the effect stops playing, or -1 past the limit.
    int FramesUntilDone(ParticleEffect* e, int limit = 500) {
        // Counts from 1 because the frame has already run when IsPlaying is asked: an effect that
        // ends in the first frame gives 1, which is 0.02 s.
        for (int i = 1; i <= limit; ++i) {
            world->RunFrame(0.02f);
            if (!e->IsPlaying()) return i;
        }
        return -1;
    }
    std::unique_ptr<World> world;
};

TEST_F(ParticleEffectTest, BurstPlaysOnAwakeAndEndsWithItsParticles) {
    ParticleEffect* e = Effect("Burst", true);
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_EQ(e->Particles().Count(), 24);
    int frames = FramesUntilDone(e);
    // A result of -1 would make the time bounds below meaningless, so the test stops here.
    ASSERT_GT(frames, 0);
    // Gone within the look's longest life, not before its shortest.
    EXPECT_GE(frames * 0.02f, e->Settings().lifeMin - 1e-3f);
    // The end is only seen on a frame boundary, so 0.05 s, two and a half frames, is allowed on
    // top.
    EXPECT_LE(frames * 0.02f, e->Settings().lifeMax + 0.05f);
}

TEST_F(ParticleEffectTest, UnsimulatedPlaysMakeNoParticlesButLastAsLong) {
    // This switch is static, so it outlives the effect and the world. It is turned back on at the
    // end for the tests that follow.
    ParticleEffect::SetSimulated(false);
    ParticleEffect* e = Effect("Burst", true);
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_EQ(e->Particles().Count(), 0);
    const int frames = FramesUntilDone(e);
    // With no particles to wait for, the effect lasts lifeMax. Whole frames can miss that by one
    // step, hence a tolerance just above 0.02.
    EXPECT_NEAR(frames * 0.02f, e->Settings().lifeMax, 0.021f);
    ParticleEffect* trail = Effect("Trail", true);
    EXPECT_TRUE(trail->IsEmitting());
    // A trail keeps emitting until told to stop, and with no particles left to fade it then ends
    // at once.
    trail->Stop();
    EXPECT_FALSE(trail->IsPlaying());
    ParticleEffect::SetSimulated(true);
}

TEST_F(ParticleEffectTest, PlayStopAndClear) {
    ParticleEffect* e = Effect("Confetti", false, 40);
    EXPECT_FALSE(e->IsPlaying());
    // Runs a frame to show that an effect with playOnAwake off does not start late either.
    world->RunFrame(0.02f);
    EXPECT_FALSE(e->IsPlaying());

    e->Play();
    EXPECT_EQ(e->Particles().Count(), 40);
    e->Stop();  // a one-shot has nothing left to stop: its particles live on
    EXPECT_TRUE(e->IsPlaying());
    // Adds a second batch to the one still alive. No frame has run in between, so nothing has
    // died: 40 + 40 = 80.
    e->Play();
    EXPECT_EQ(e->Particles().Count(), 80);
    e->Clear();
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_EQ(e->Particles().Count(), 0);
}

TEST_F(ParticleEffectTest, ParticlesFollowScaledTime) {
    ParticleEffect* e = Effect("Burst", true);
    // Fifty frames, one second of real time, pass at scale 0 without ageing anything. Once the
    // scale is 1 again, one frame gives an age of 0.02, so the paused time is not made up.
    world->GetTime().timeScale = 0;
    for (int i = 0; i < 50; ++i) world->RunFrame(0.02f);
    EXPECT_EQ(e->Particles().Count(), 24);
    EXPECT_FLOAT_EQ(e->Particles()[0].age, 0.0f);
    world->GetTime().timeScale = 1;
    world->RunFrame(0.02f);
    EXPECT_NEAR(e->Particles()[0].age, 0.02f, 1e-5f);
}

TEST_F(ParticleEffectTest, TrailEmitsAsTheNodeMovesUntilStopped) {
    ParticleEffect* e = Effect("Trail", false);
    e->spacing = 0.1f;
    Node* n = e->GetNode();
    // Placed before Play, so that this first move is not part of the travel measured below.
    n->SetPosition({0, 0.5f, 0});
    e->Play();
    EXPECT_TRUE(e->IsEmitting());
    // Ten moves of 0.1 cover one spacing per frame, so about ten particles are due. The bounds of
    // 9 and 11 leave room for rounding at a spacing boundary.
    for (int i = 1; i <= 10; ++i) {
        n->SetPosition({0, 0.5f, 0.1f * float(i)});
        world->RunFrame(0.02f);
    }
    EXPECT_GE(e->Particles().Count(), 9);
    EXPECT_LE(e->Particles().Count(), 11);

    e->Stop();
    int before = e->Particles().Count();
    // A jump from z 1 to z 5 is 40 spacings, so a trail still emitting would add many particles.
    // The count may fall, as old ones can die in this frame.
    n->SetPosition({0, 0.5f, 5});
    world->RunFrame(0.02f);
    EXPECT_LE(e->Particles().Count(), before);
    EXPECT_GT(FramesUntilDone(e), 0);
}

TEST_F(ParticleEffectTest, HidingClearsAndShowingPlaysAgain) {
    ParticleEffect* e = Effect("Trail", true);
    Node* n = e->GetNode();
    n->SetPosition({0, 0, 2});
    world->RunFrame(0.02f);
    EXPECT_TRUE(e->IsEmitting());
    n->SetActive(false);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_EQ(e->Particles().Count(), 0);
    // Nobody calls Play here: playOnAwake starts the effect again whenever the node becomes
    // active.
    n->SetActive(true);
    EXPECT_TRUE(e->IsEmitting());
}

TEST_F(ParticleEffectTest, TemplateSetsTheLookAndAnUnknownLookFallsBackToBurst) {
    auto tmpl = Template::Parse("Test/Exp", R"({
        "name": "Exp",
        "components": [ { "type": "ParticleEffect", "look": "Confetti", "count": 12, "lifetime": 3.0,
                          "palette": ["#FF0000", "#00FF00"] } ] })");
    ASSERT_TRUE(tmpl);
    auto* e = world->Instantiate(tmpl.get())->GetComponent<ParticleEffect>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Look(), ParticleLook::Confetti);
    // The template leaves playOnAwake out and no frame has run, so by default an effect plays as
    // soon as it is instantiated.
    EXPECT_EQ(e->Particles().Count(), 12);
    EXPECT_EQ(e->Settings().paletteCount, 2);
    // The lifetime field sets the middle of the range, not one fixed life: lifeMin and lifeMax
    // average 3.0 s.
    EXPECT_NEAR(0.5f * (e->Settings().lifeMin + e->Settings().lifeMax), 3.0f, 1e-4f);

    LogCapture logs;
    ParticleEffect* odd = Effect("Fireworks", true, 5);
    EXPECT_EQ(odd->Look(), ParticleLook::Burst);
    EXPECT_EQ(odd->Particles().Count(), 5);
    EXPECT_EQ(logs.Count("[Scene]", "Fireworks"), 1);
}

}  // namespace
