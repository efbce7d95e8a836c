#include <algorithm>
#include <cmath>

#include "tests/gameplay/BoardFixture.h"

using Plumdrop::Block;
using State = Plumdrop::Block::State;
using Call = Plumdrop::sound::Call;

namespace pdtest {
namespace {

class BlockTest : public BoardTest {
protected:
    void SetUp() override {
        Floor();
        MakeLevel();
        Begin();
    }
};

TEST_F(BlockTest, FirstRegisteredSurvivesAndPartnerGoesInTheSameStep) {
    Block* a = Put(1, {-0.495f, 0.5f, 0});
    Block* b = Put(1, {0.495f, 0.5f, 0});
    auto* hud = AttachHud();

    // Step 1: the contact makes both choose each other; the merge waits for the next step.
    Frames(1);
    ASSERT_TRUE(a->mergeTarget.Get() == b);
    ASSERT_TRUE(b->mergeTarget.Get() == a);
    EXPECT_EQ(a->GetState(), State::FREE);
    const engine::Vec3 midpoint = (a->GetPosition() + b->GetPosition()) * 0.5f;

    // Step 2: A, updated first, moves both to the midpoint; B is removed in that same step.
    State aAfter{}, bAfter{};
    bool bDeleted = false, bListed = true, bEnd = false;
    engine::Ref<Block> bRef(b);
    driver->afterFixed = [&] {
        aAfter = a->GetState();
        bAfter = b->GetState();
        bDeleted = b->IsDeleted();
        bEnd = b->mergeEnd;
        bListed = InList(b);
        driver->afterFixed = {};
    };
    Frames(1);
    EXPECT_EQ(aAfter, State::MERGE);
    EXPECT_EQ(bAfter, State::MERGE);
    EXPECT_TRUE(bEnd);
    EXPECT_FALSE(a->mergeEnd);
    EXPECT_TRUE(bDeleted);
    EXPECT_FALSE(bListed);
    EXPECT_EQ(a->GetValue(), 1);

    // Step 3: A holds the next value at the midpoint and waits out the merge.
    engine::Vec3 posAtMerge;
    driver->afterFixed = [&] { posAtMerge = a->GetPosition(); };
    Frames(1);
    EXPECT_FALSE(bRef);
    EXPECT_EQ(a->GetValue(), 2);
    EXPECT_EQ(a->GetState(), State::WAITINGMERGE);
    EXPECT_NEAR(posAtMerge.x, midpoint.x, 1e-6f);
    EXPECT_NEAR(posAtMerge.z, midpoint.z, 1e-6f);
    EXPECT_EQ(hud->scoreShown, 4);
    EXPECT_EQ(sounds.Count(Call::PlayMergeBlock, 3), 1);

    // 0.2 s of steps later it is free again.
    driver->afterFixed = {};
    Frames(9);
    EXPECT_EQ(a->GetState(), State::WAITINGMERGE);
    Frames(2);
    EXPECT_EQ(a->GetState(), State::FREE);
}

struct ChainCase {
    const char* name;
    engine::Vec3 other;  // centre of an equal block of the merged value
    bool chains;
};

class ChainTarget : public BlockTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTarget, OnlyStrictlyFurtherAlongTheBoardIsATarget) {
    physics.SetGravity({0, 0, 0});  // keeps every block exactly where it is put
    const ChainCase& c = GetParam();
    Block* a = Put(0, {-0.495f, 0.5f, 0});
    Put(0, {0.495f, 0.5f, 0});
    Put(1, c.other);
    engine::Vec3 hop, from;
    driver->afterFixed = [&] {
        if (a->GetState() == State::WAITINGMERGE && hop == engine::Vec3{}) {
            hop = a->body->Velocity();
            from = a->GetCenterPosition();
        }
    };
    Frames(4);
    ASSERT_NE(hop, engine::Vec3{});
    const float g = level->gravity, v = a->mergeJumpSpeed;
    const engine::Vec3 d = c.other - from;
    const float t = (v + std::sqrt(v * v - 2 * g * d.y)) / g;
    const engine::Vec3 aimed = engine::Vec3{d.x, 0, d.z} / t + engine::Vec3{0, v, 0};
    if (c.chains) {
        EXPECT_NEAR(hop.x, aimed.x, 1e-3f);
        EXPECT_NEAR(hop.y, aimed.y, 1e-3f);
        EXPECT_NEAR(hop.z, aimed.z, 1e-3f);
    } else {
        // A random hop: upward, never backward, within the hop speed range.
        EXPECT_LE(std::abs(hop.x), a->mergeMaxSpeed + 1e-4f);
        EXPECT_GE(hop.z, 0.0f);
        EXPECT_NEAR(hop.y, v, a->mergeMaxSpeed + 1e-4f);
        EXPECT_GT(std::abs(hop.x - aimed.x) + std::abs(hop.z - aimed.z), 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, ChainTarget,
                         ::testing::Values(ChainCase{"Ahead", {0, 0.5f, 3}, true},
                                           ChainCase{"AheadAndAside", {2, 0.5f, 2}, true},
                                           ChainCase{"Beside", {3, 0.5f, 0}, false},
                                           ChainCase{"Behind", {0, 0.5f, -3}, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BlockTest, NearestOfSeveralChainTargetsWins) {
    physics.SetGravity({0, 0, 0});
    Block* a = Put(0, {-0.495f, 0.5f, 0});
    Put(0, {0.495f, 0.5f, 0});
    Put(1, {0, 0.5f, 5});
    Put(1, {0, 0.5f, 2.5f});
    engine::Vec3 hop;
    driver->afterFixed = [&] {
        if (a->GetState() == State::WAITINGMERGE && hop == engine::Vec3{}) hop = a->body->Velocity();
    };
    Frames(4);
    const float t = 2 * a->mergeJumpSpeed / level->gravity;
    EXPECT_NEAR(hop.z, 2.5f / t, 1e-3f);
}

struct BackwardCase {
    engine::Vec3 velocity;
    engine::Vec3 expected;
};

class BackwardSpeed : public BlockTest, public ::testing::WithParamInterface<BackwardCase> {};

TEST_P(BackwardSpeed, FastBackwardMotionIsMirroredSlowDriftIsNot) {
    physics.SetGravity({0, 0, 0});
    Block* b = Put(0, {0, 5, 0}, GetParam().velocity);
    engine::Vec3 seen;
    driver->afterFixed = [&] { seen = b->body->Velocity(); };
    Frames(1);
    EXPECT_NEAR(seen.x, GetParam().expected.x, 1e-4f);
    EXPECT_NEAR(seen.y, GetParam().expected.y, 1e-4f);
    EXPECT_NEAR(seen.z, GetParam().expected.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Blocks, BackwardSpeed,
                         ::testing::Values(BackwardCase{{0, 0, -3}, {0, 0, 3}},
                                           BackwardCase{{1, 0, -0.4f}, {1, 0, -0.4f}},
                                           BackwardCase{{0, 0, -40}, {0, 0, 25}},      // capped, then mirrored
                                           BackwardCase{{30, 0, 40}, {15, 0, 20}}));  // capped to maxSpeed

TEST_F(BlockTest, OneRestEventPerTransitionFromAFreshLaunch) {
    losePos->SetPosition({0, 0, 100});  // every rest loses: isWin shows each rest event
    Block* b = Put(0, {0, 0.5f, 0});
    // A fresh launch starts "at rest"; the rest event comes once it has moved and stopped.
    b->_isStay = true;
    b->Launch(4);
    Frames(2);
    EXPECT_FALSE(b->IsStay());
    EXPECT_FALSE(level->IsWin());
    Frames(60);
    ASSERT_TRUE(b->IsStay());
    EXPECT_TRUE(level->IsWin());
    Plumdrop::LevelTestPeer::IsWin(*level) = false;
    Frames(30);
    EXPECT_FALSE(level->IsWin()) << "resting on raises no second event";
}

TEST_F(BlockTest, RestoredBlockRaisesNoRestEventUntilItMovedAgain) {
    losePos->SetPosition({0, 0, 100});
    Block* b = Put(0, {0, 0.5f, 0});
    Frames(30);
    EXPECT_TRUE(b->IsStay());
    EXPECT_FALSE(level->IsWin());
    b->body->AddVelocityChange({0, 0, 4});
    Frames(60);
    EXPECT_TRUE(level->IsWin());
}

// Resting blocks are held by extra drag; once struck they must fly exactly as an undamped twin.
TEST_F(BlockTest, RestDragHoldsOnlyWhileAtRest) {
    losePos->SetPosition({0, 0, 100});
    Block* damped = Put(0, {-5, 0.5f, 0});
    Block* twin = Put(1, {5, 0.5f, 0});
    const float normal = damped->body->drag, normalAngular = damped->body->angularDrag;
    twin->restDrag = normal;
    twin->restAngularDrag = normalAngular;
    Frames(30);
    ASSERT_TRUE(damped->IsStay());
    EXPECT_FLOAT_EQ(damped->body->drag, damped->restDrag);
    EXPECT_FLOAT_EQ(damped->body->angularDrag, damped->restAngularDrag);
    const engine::Vec3 d0 = damped->GetBodyPosition(), t0 = twin->GetBodyPosition();
    damped->body->AddVelocityChange({0, 0, 4});
    twin->body->AddVelocityChange({0, 0, 4});
    Frames(3);
    EXPECT_FALSE(damped->IsStay());
    EXPECT_FLOAT_EQ(damped->body->drag, normal);
    EXPECT_FLOAT_EQ(damped->body->angularDrag, normalAngular);
    EXPECT_NEAR(damped->GetBodyPosition().z - d0.z, twin->GetBodyPosition().z - t0.z, 1e-3f);
}

TEST_F(BlockTest, HeartRaisesTheBlockItTouchesAndScoresAsAMerge) {
    auto* hud = AttachHud();
    Block* target = Put(2, {0, 0.5f, 0});
    Block* heart = Put(0, {0, 0.5f, -3});
    heart->SetValue(Block::COMBINE);
    heart->Launch(12);
    engine::Ref<Block> heartRef(heart);
    Frames(40);
    EXPECT_FALSE(heartRef);
    EXPECT_FALSE(InList(heart));
    EXPECT_EQ(target->GetValue(), 3);
    EXPECT_EQ(target->GetState(), State::FREE);
    EXPECT_EQ(hud->scoreShown, 8);
    EXPECT_EQ(target->CurrentMaterial(), "Emoji/3");
    // The burst saves the board: with the raised block, its points too, so a game killed now keeps both.
    const auto saved = Plumdrop::board::FromJson(level->OfflineLevelData(), "test");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->score, 8);
    ASSERT_EQ(saved->listsBlocks.size(), 1u);
    EXPECT_EQ(saved->listsBlocks[0].level, 3);
}

TEST_F(BlockTest, BombRemovesBothAndScoresNothing) {
    auto* hud = AttachHud();
    Block* target = Put(3, {0, 0.5f, 0});
    Block* bomb = Put(0, {0, 0.5f, -3});
    bomb->SetValue(Block::BOMB);
    EXPECT_EQ(bomb->CurrentMaterial(), "Emoji/bomb");
    const int bombs = SaveDataClass::GetPowerBomb();
    engine::Ref<Block> bombRef(bomb), targetRef(target);
    bomb->Launch(12);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), bombs - 1);
    Frames(40);
    EXPECT_FALSE(bombRef);
    EXPECT_FALSE(targetRef);
    EXPECT_TRUE(level->blockList.empty());
    EXPECT_EQ(hud->scoreShown, -1);
    EXPECT_EQ(sounds.Count(Call::PlaySFX, Plumdrop::sound::SFX_BOMB_1), 1);
}

// Every pair a launch can make: a resting block `still` hit by a launched block `shot`. Powers act on
// ordinary blocks in either order; two powers leave each other alone and each bursts by itself once at
// rest, scoring nothing.
TEST_F(BlockTest, EveryPairOfBlocksAndPowers) {
    constexpr int B = Block::BOMB, H = Block::COMBINE;
    const struct {
        const char* name;
        int still, shot;
        std::vector<int> left;  // values on the board afterwards
        int score;              // -1: no score handed to the HUD
        int bursts;             // bomb sounds: a bomb hit, or a power going off at rest
    } cases[] = {
        {"equal ordinary", 2, 2, {3}, 8, 0},
        {"unequal ordinary", 2, 3, {2, 3}, -1, 0},
        {"bomb into ordinary", 3, B, {}, -1, 1},
        {"ordinary into bomb", B, 3, {}, -1, 1},
        {"heart into ordinary", 2, H, {3}, 8, 0},
        {"ordinary into heart", H, 2, {3}, 8, 0},
        {"bomb into bomb", B, B, {}, -1, 2},
        {"heart into heart", H, H, {}, -1, 2},
        {"heart into bomb", B, H, {}, -1, 2},
        {"bomb into heart", H, B, {}, -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& r : level->blockList)
            if (Block* b = r.Get()) world.Destroy(b->GetNode());
        level->blockList.clear();
        Plumdrop::LevelTestPeer::Score(*level) = 0;
        Frames(1);
        sounds.calls.clear();
        auto* hud = AttachHud();
        Block* still = Put(0, {0, 0.5f, 0});
        still->SetValue(c.still);
        Block* shot = Put(0, {0, 0.5f, -3});
        shot->SetValue(c.shot);
        shot->Launch(12);
        Frames(150);
        std::vector<int> left;
        for (auto& r : level->blockList)
            if (const Block* b = r.Get()) left.push_back(b->GetValue());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(hud->scoreShown, c.score);
        EXPECT_EQ(sounds.Count(Call::PlaySFX, Plumdrop::sound::SFX_BOMB_1), c.bursts);
        world.Destroy(hud->GetNode());
    }
}

// A power that stops without touching a block goes off where it rests.
TEST_F(BlockTest, APowerComingToRestBurstsAlone) {
    for (int power : {int(Block::BOMB), int(Block::COMBINE)}) {
        SCOPED_TRACE(power);
        sounds.calls.clear();
        Block* p = Put(0, {0, 0.5f, -3});
        p->SetValue(power);
        engine::Ref<Block> ref(p);
        p->Launch(6);
        Frames(120);
        EXPECT_FALSE(ref);
        EXPECT_TRUE(level->blockList.empty());
        EXPECT_EQ(sounds.Count(Call::PlaySFX, Plumdrop::sound::SFX_BOMB_1), 1);
    }
}

TEST_F(BlockTest, HitSoundPlaysOncePerLaunch) {
    Put(3, {0, 0.5f, 0});
    Block* shot = Put(0, {0, 0.5f, -3});
    shot->Launch(12);
    Frames(60);  // it hits, pushes and rests against the other block: many contact steps
    EXPECT_EQ(sounds.Count(Call::PlayRandomSFX, Plumdrop::sound::SFX_HIT_BLOCK_1), 1);
    EXPECT_EQ(sounds.Count(Call::PlaySFX, Plumdrop::sound::SFX_SHOOT), 1);
}

TEST_F(BlockTest, ValuesOutsideTheListKeepTheMaterialNegativeOnesBecomeZero) {
    Block* b = Put(2, {0, 0.5f, 0});
    b->SetValue(99);
    EXPECT_EQ(b->GetValue(), 99);
    EXPECT_EQ(b->CurrentMaterial(), "Emoji/2");
    b->SetValue(-7);
    EXPECT_EQ(b->GetValue(), 0);
    EXPECT_EQ(b->CurrentMaterial(), "Emoji/0");
}

}  // namespace
}  // namespace pdtest
