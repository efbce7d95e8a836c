/*
 * Checks particle simulation and draw list building without drawing anything. Particles are
 * emitted from settings, advanced by fixed time steps and then read back by index, so the results
 * depend on the seed and not on a clock. The last test hands a particle system and some meshes to
 * a DrawList and checks how Finish leaves them sorted and counted.
 */
#include <gtest/gtest.h>

#include "engine/render/DrawList.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"

namespace engine {
namespace {

void Simulate(ParticleSystem& ps) {
    ps.Emit(ParticleSettings::Burst({1, 0, 0, 1}), {0, 1, 0}, 30);
    ps.Emit(ParticleSettings::Confetti(), {0, 0, 5}, 50);
    for (int i = 0; i < 20; ++i) ps.Update(1.0f / 60);
}

TEST(ParticleSystem, SameSeedSameParticlesOtherSeedDiffers) {
    ParticleSystem a(7), b(7), c(8);
    Simulate(a);
    Simulate(b);
    Simulate(c);
    // Equal counts are asserted first because the loop uses the index range of a to read b.
    ASSERT_EQ(a.Count(), b.Count());
    bool differs = false;
    for (int i = 0; i < a.Count(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].tint, b[i].tint);
        differs |= !(a[i].position == c[i].position);
    }
    EXPECT_TRUE(differs);
}

TEST(ParticleSystem, ParticlesFallFadeAndDie) {
    ParticleSystem ps(1, 64);
    ParticleSettings s = ParticleSettings::Burst(Color::White());
    // With no starting speed or spawn spread and one fixed lifetime, the particles differ from
    // rest only by what Update does to them.
    s.speedMin = s.speedMax = 0;
    s.spawnRadius = 0;
    s.lifeMin = s.lifeMax = 1.0f;
    EXPECT_EQ(ps.Emit(s, {0, 5, 0}, 100), 64) << "a full system drops the rest";
    // 30 steps of 1/60 s make 0.5 s, half the lifetime, so the particle is still alive but lower
    // and partly faded. The 40 steps further down bring the total to about 1.17 s, past the
    // lifetime of 1 s.
    for (int i = 0; i < 30; ++i) ps.Update(1.0f / 60);
    EXPECT_LT(ps[0].position.y, 5.0f);
    EXPECT_LT(ps[0].CurrentColor().a, 1.0f);
    for (int i = 0; i < 40; ++i) ps.Update(1.0f / 60);
    EXPECT_EQ(ps.Count(), 0);
}

TEST(ParticleSystem, TrailEmitsOnePerSpacingMoved) {
    struct Case {
        float step;
        int steps;
        int expected;
    };
    // Moving 2.0 or 3.0 units in steps small or large owes floor(distance / spacing) particles.
    const Case cases[] = {{0.05f, 40, 6}, {1.0f, 3, 9}, {0.0f, 10, 0}, {0.3f, 10, 9}};
    for (const Case& k : cases) {
        ParticleSystem ps(3);
        TrailState trail;
        int made = 0;
        // The loop makes steps + 1 calls because the one at distance 0 only marks the start. The
        // spacing is a hair over 0.3 to keep 3.0 / 0.3 off an exact multiple: 3.0 / 0.3001 is
        // 9.997 and gives 9, and 2.0 / 0.3001 is 6.66 and gives 6.
        for (int i = 0; i <= k.steps; ++i)
            made += ps.EmitTrail(trail, ParticleSettings::Trail(Color::White()), {0, 0, k.step * i}, 0.3f + 1e-4f);
        EXPECT_EQ(made, k.expected) << "step " << k.step;
    }
}

TEST(DrawList, BuildsFourVerticesPerLiveParticleAndSortsTransparentBackToFront) {
    ParticleSystem ps(5);
    ps.Emit(ParticleSettings::Confetti(), {0, 0, 5}, 200);
    ps.Update(0.016f);
    DrawList list;
    Camera cam;
    list.Begin(cam, {540, 960});
    Material glass = Material::Unlit({1, 1, 1, 0.5f});
    glass.blend = BlendMode::Alpha;
    Mesh fake;  // never drawn: the list only keeps its address
    // The order 3, 9, 6 is sorted neither forwards nor backwards, so a list that kept or merely
    // reversed it would fail the depth check below.
    for (float z : {3.0f, 9.0f, 6.0f}) list.Submit(fake, glass, Mat4::Translation({0, 0, z}));
    list.Submit(fake, Material::Lit(Color::White()), Mat4::Identity());
    list.SubmitParticles(ps);
    list.Finish();
    // One step of 0.016 s is too short for a particle to expire, so all 200 are still there.
    EXPECT_EQ(list.ParticleCount(), 200);
    ASSERT_EQ(list.Transparent().size(), 3u);
    EXPECT_EQ(list.Opaque().size(), 1u);
    float prev = 1e9f;
    for (std::uint32_t i : list.Transparent()) {
        EXPECT_LT(list.Items()[i].depth, prev);
        prev = list.Items()[i].depth;
    }
}

}  // namespace
}  // namespace engine
