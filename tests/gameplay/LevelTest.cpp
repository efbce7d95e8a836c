#include <set>

#include "tests/gameplay/BoardFixture.h"
#include "game/GameManager.h"
#include "services/GameApplication.h"

using Plumdrop::Block;
using Plumdrop::Level;
using Peer = Plumdrop::LevelTestPeer;

namespace pdtest {
namespace {

class LevelTest : public BoardTest {
protected:
    void SetUp() override { Floor(); }

    std::vector<int> Draws(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) out.push_back(Peer::FindRandomBlockValue(*level));
        return out;
    }

    // Runs the WAIT/AIM cycle until the next block has appeared and can be aimed.
    Block* NextAimable() {
        for (int i = 0; i < 200 && !level->CanLaunch(); ++i) Frames(1);
        return level->GetActiveBlock();
    }
};

TEST_F(LevelTest, EmptyBoardAlternatesOneAndZero) {
    MakeLevel();
    EXPECT_EQ(Draws(6), (std::vector<int>{1, 0, 1, 0, 1, 0}));
}

struct ValueCase {
    const char* name;
    std::vector<int> board;
    float existingValueProb;
    std::set<int> allowed;
};

class NextValue : public LevelTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(NextValue, DerivedValuesNeverRepeatTheLastOne) {
    const ValueCase& c = GetParam();
    MakeLevel([&](Level& l) { l.existingValueProb = c.existingValueProb; });
    for (size_t i = 0; i < c.board.size(); ++i) Put(c.board[i], {float(i) * 2, 0.5f, 5});
    for (uint64_t seed : {1u, 7u, 99u}) {
        engine::Random::Global().Seed(seed);
        Peer::LastValue(*level) = 0;
        const std::vector<int> first = Draws(40);
        int last = 0;
        for (int v : first) {
            EXPECT_TRUE(c.allowed.count(v)) << v;
            if (c.existingValueProb >= 1) {
                EXPECT_NE(v, last);
            }
            last = v;
        }
        // The same seed gives the same sequence.
        engine::Random::Global().Seed(seed);
        Peer::LastValue(*level) = 0;
        EXPECT_EQ(Draws(40), first);
    }
}

INSTANTIATE_TEST_SUITE_P(Level, NextValue,
                         ::testing::Values(ValueCase{"NineAndTwo", {9, 2}, 0.5f, {0, 1, 6, 7}},
                                           ValueCase{"NineAndTwoAlwaysDerived", {9, 2}, 1.0f, {0, 1, 6, 7}},
                                           ValueCase{"PowersCountAsZero", {Block::BOMB}, 1.0f, {0, 1}},
                                           ValueCase{"NeverDerived", {12}, 0.0f, {0, 1}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LevelTest, AlwaysDerivedFromOneHighBlockGivesSixSeven) {
    MakeLevel([](Level& l) { l.existingValueProb = 1.0f; });
    Put(9, {0, 0.5f, 5});
    EXPECT_EQ(Draws(4), (std::vector<int>{6, 7, 6, 7}));
}

TEST_F(LevelTest, DragAcrossTheScreenClampsAndLaunchesFromTheClamp) {
    MakeLevel([](Level& l) { l.waitTime = 0.1f; });
    Begin();
    Block* b = NextAimable();
    ASSERT_NE(b, nullptr);
    const float w = world.GetInput().ScreenSize().x;
    level->OnPointerDown(Pointer(w / 2, w / 2));
    EXPECT_TRUE(marker->ActiveSelf());
    level->OnDrag(Pointer(w / 2 + w * 0.1f, w / 2));  // a tenth of the screen: one unit
    EXPECT_NEAR(b->GetPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(marker->Position().x, 1.0f, 1e-4f);
    level->OnDrag(Pointer(w * 3, w / 2));
    EXPECT_FLOAT_EQ(b->GetPosition().x, level->blockMaxX);
    level->OnDrag(Pointer(-w * 3, w / 2));
    EXPECT_FLOAT_EQ(b->GetPosition().x, level->blockMinX);
    level->OnPointerUp(Pointer(-w * 3, w / 2));
    EXPECT_FLOAT_EQ(b->GetPosition().x, level->blockMinX);
    EXPECT_TRUE(b->IsFree());
    EXPECT_EQ(level->GetState(), Level::State::WAIT);
    EXPECT_EQ(level->GetActiveBlock(), nullptr);
    EXPECT_FALSE(marker->ActiveSelf());
}

TEST_F(LevelTest, PressWhileAppearingDoesNotAimDragAfterwardsStartsWithoutAJump) {
    MakeLevel([](Level& l) { l.waitTime = 0.1f; });
    Begin();
    for (int i = 0; i < 200 && !level->GetActiveBlock(); ++i) Frames(1);
    Block* b = level->GetActiveBlock();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetState(), Block::State::APPEAR);
    level->OnPointerDown(Pointer(100, 100));
    level->OnDrag(Pointer(200, 100));
    EXPECT_FLOAT_EQ(b->GetPosition().x, 0.0f);
    ASSERT_EQ(NextAimable(), b);
    level->OnDrag(Pointer(300, 100));  // aiming starts here, from 300
    EXPECT_FLOAT_EQ(b->GetPosition().x, 0.0f);
    const float w = world.GetInput().ScreenSize().x;
    level->OnDrag(Pointer(300 + w * 0.1f, 100));
    EXPECT_NEAR(b->GetPosition().x, 1.0f, 1e-4f);
}

TEST_F(LevelTest, NewEmojiViewBlocksAimingButNotSpawning) {
    MakeLevel([](Level& l) { l.waitTime = 0.1f; });
    Begin();
    level->SetShowNewEmoji(true);
    for (int i = 0; i < 40; ++i) Frames(1);
    Block* b = level->GetActiveBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsAiming());
    level->OnPointerDown(Pointer(100, 100));
    level->OnPointerUp(Pointer(400, 100));
    EXPECT_TRUE(b->IsAiming());
    EXPECT_FALSE(level->LaunchAt(0));
}

TEST_F(LevelTest, FirstSpawnIsNotPrecededByASaveLaterOnesAre) {
    MakeLevel([](Level& l) { l.waitTime = 0.1f; });
    Begin();
    ASSERT_NE(NextAimable(), nullptr);
    EXPECT_EQ(level->OfflineLevelData(), kEmptyBoard);
    ASSERT_TRUE(level->LaunchAt(0.5f));
    ASSERT_NE(NextAimable(), nullptr);
    const auto saved = Plumdrop::board::FromJson(level->OfflineLevelData(), "test");
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->listsBlocks.size(), 1u);  // the launched block, not the one being aimed
    EXPECT_NEAR(saved->listsBlocks[0].pos.x, 0.5f, 0.05f);
}

struct MarginCase {
    float offset;
    bool loses;
};
class LoseMargin : public LevelTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(LoseMargin, RestJustBeyondTheLineLoses) {
    MakeLevel();
    level->OnCheckLose({0, 0.5f, level->LoseLineZ() + GetParam().offset});
    EXPECT_EQ(level->IsWin(), GetParam().loses);
}

INSTANTIATE_TEST_SUITE_P(Level, LoseMargin,
                         ::testing::Values(MarginCase{0.99f, true}, MarginCase{1.0f, false},
                                           MarginCase{-3.0f, true}, MarginCase{5.0f, false}));

TEST_F(LevelTest, ContinueClearsTheDangerBandButNotTheAimedBlock) {
    physics.SetGravity({0, 0, 0});
    MakeLevel();
    Begin();
    const float line = level->LoseLineZ();
    Block* near = Put(0, {-2, 0.5f, line + 1.4f});
    Block* kept = Put(1, {2, 0.5f, line + 1.5f});
    Block* aimed = Put(2, {0, 0.5f, line - 2});
    Peer::SetActive(*level, aimed);
    Peer::IsWin(*level) = true;
    level->OnContinuePlay();
    EXPECT_FALSE(level->IsWin());
    EXPECT_TRUE(near->IsDeleted());
    EXPECT_FALSE(InList(near));
    EXPECT_TRUE(InList(kept));
    EXPECT_TRUE(InList(aimed));
    const auto saved = Plumdrop::board::FromJson(level->OfflineLevelData(), "test");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->listsBlocks.size(), 2u);
    engine::Ref<Block> nearRef(near);
    Frames(1);
    EXPECT_FALSE(nearRef);
}

TEST_F(LevelTest, SecondLossWhileTheEndViewIsUpIsIgnoredAndNothingIsSaved) {
    MakeLevel();
    Begin();
    Put(0, {0, 0.5f, 5});
    level->OnGoingToLose();
    ASSERT_TRUE(level->IsWin());
    Peer::Save(*level);
    EXPECT_EQ(level->OfflineLevelData(), kEmptyBoard);
    level->OnGoingToLose();
    EXPECT_TRUE(level->IsWin());
}

TEST_F(LevelTest, MergeScoresAndRecordsOnlyWithTheHud) {
    MakeLevel();
    Begin();
    level->OnMerge({}, 3);
    EXPECT_EQ(level->GetScore(), 0);  // no HUD yet: no score
    EXPECT_EQ(level->GetMaxLevel(), 3);
    auto* hud = AttachHud();
    EXPECT_EQ(hud->smallerID, 3 - hud->DetalSmallID());
    level->OnMerge({}, 1);
    level->OnMerge({}, 2);
    EXPECT_EQ(level->GetScore(), 6);
    EXPECT_EQ(hud->progress, (std::vector<int>{1, 2}));
}

TEST_F(LevelTest, PowersChangeOnlyTheAimedBlock) {
    MakeLevel([](Level& l) { l.waitTime = 0.1f; });
    Begin();
    level->OnBomb();
    EXPECT_FALSE(level->IsInPower());
    Block* b = NextAimable();
    ASSERT_NE(b, nullptr);
    level->OnCombine();
    EXPECT_TRUE(level->IsInPower());
    EXPECT_EQ(b->GetValue(), Block::COMBINE);
    level->OnBomb();
    EXPECT_EQ(b->GetValue(), Block::BOMB);
    const int hearts = SaveDataClass::GetPowerHeart(), bombs = SaveDataClass::GetPowerBomb();
    ASSERT_TRUE(level->LaunchAt(0));
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), bombs - 1);  // only the form at launch counts
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), hearts);
    ASSERT_NE(NextAimable(), nullptr);
    EXPECT_FALSE(level->IsInPower());
}

TEST_F(LevelTest, RestartLoadsAStartingBoardWithItsScoreAndHighestValue) {
    MakeLevel();
    Begin();
    Put(0, {0, 0.5f, 3});
    level->SetOfflineLevelData("{\"levelID\":0,\"score\":5,\"listsBlocks\":[]}");
    level->OnRestartGame();
    EXPECT_TRUE(level->blockList.empty());
    EXPECT_EQ(level->OfflineLevelData(), "");
    Frames(4);
    // The test boards: board N scores 10 N and holds one block of value N mod 5.
    ASSERT_EQ(level->blockList.size(), 1u);
    const int n = level->GetScore() / 10;
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 20);
    EXPECT_EQ(level->GetMaxLevel(), n % 5);
    EXPECT_EQ(world.GetTime().timeScale, 1.0f);
}

TEST_F(LevelTest, DumpStateListsEveryBlock) {
    physics.SetGravity({0, 0, 0});
    MakeLevel();
    Begin();
    Put(2, {1, 0.5f, 3});
    EXPECT_EQ(level->DumpState(),
              "{\"score\":0,\"maxLevel\":0,\"state\":\"WAIT\",\"isWin\":false,\"activeBlock\":-1,"
              "\"blocks\":[{\"value\":2,\"state\":\"FREE\",\"center\":[1,0.5,3]}]}");
}

// The offer waits DelayTimeChain after a new record of 4 or more, so a chain ends in one offer for
// its last value; a repeat for 6 or more needs TimeShowingOffer since the last offer and a value that
// is not the last one offered.
TEST_F(LevelTest, OfferTimingFollowsRecordsChainsAndTheRepeatDelay) {
    world.CreateNode("Services")->AddComponent<Orvex::GameApplication>();
    GameManager* gm = world.CreateNode("GameManager")->AddComponent<GameManager>();
    MakeLevel();
    Begin();
    AttachHud();
    auto& peer = Plumdrop::LevelTestPeer::MaxLevel(*level);
    peer = 3;
    const int framesPerSecond = int(std::round(1.0f / engine::Time::kFixedDelta));
    auto seconds = [&](float s) { Frames(int(s * float(framesPerSecond))); };
    auto close = [&] { level->OnOffOffer(); };

    // 3 -> 4: pending for the chain delay, then shown.
    level->OnMerge({}, 4);
    EXPECT_EQ(Plumdrop::LevelTestPeer::PendingOffer(*level), 4);
    seconds(gm->DelayTimeChain - 0.2f);
    EXPECT_FALSE(level->IsShowingNewEmoji());
    seconds(0.4f);
    EXPECT_TRUE(level->IsShowingNewEmoji());
    EXPECT_EQ(Plumdrop::LevelTestPeer::LastOffer(*level), 4);
    close();

    // A chain 5 -> 6 -> 7 inside the delay: one offer, for 7, a delay after the 7.
    level->OnMerge({}, 5);
    seconds(0.5f);
    level->OnMerge({}, 6);
    seconds(0.5f);
    level->OnMerge({}, 7);
    seconds(gm->DelayTimeChain - 0.2f);
    EXPECT_FALSE(level->IsShowingNewEmoji());
    seconds(0.4f);
    EXPECT_TRUE(level->IsShowingNewEmoji());
    EXPECT_EQ(Plumdrop::LevelTestPeer::LastOffer(*level), 7);
    close();

    // Reaching 6 again soon after: no repeat.
    seconds(2);
    level->OnMerge({}, 6);
    EXPECT_EQ(Plumdrop::LevelTestPeer::PendingOffer(*level), 0);
    // Long after the last offer: a repeat for 6 (not the last value offered).
    seconds(gm->TimeShowingOffer);
    level->OnMerge({}, 6);
    EXPECT_EQ(Plumdrop::LevelTestPeer::PendingOffer(*level), 6);
    seconds(gm->DelayTimeChain + 0.2f);
    EXPECT_TRUE(level->IsShowingNewEmoji());
    EXPECT_EQ(Plumdrop::LevelTestPeer::LastOffer(*level), 6);
    // While an offer is up, another record waits until it closes.
    level->OnMerge({}, 8);
    seconds(gm->DelayTimeChain + 0.2f);
    EXPECT_EQ(Plumdrop::LevelTestPeer::LastOffer(*level), 6);
    close();
    Frames(2);
    EXPECT_EQ(Plumdrop::LevelTestPeer::LastOffer(*level), 8);
}

// Every merge asks for at most one prompt, judged on the highest value before that merge: the
// consent request first, the rating a merge later at the earliest, adverts set up when neither is due.
TEST_F(LevelTest, OnePromptPerMergeConsentThenRatingThenAdverts) {
    auto* services = world.CreateNode("Services")->AddComponent<Orvex::GameApplication>();
    GameManager* gm = world.CreateNode("GameManager")->AddComponent<GameManager>();
    gm->attMinLevel = 2;
    gm->RatingMinLevel = 5;
    MakeLevel();
    Begin();
    AttachHud();
    Plumdrop::LevelTestPeer::MaxLevel(*level) = 1;
    const int setups = services->SetupAdsRequests();

    level->OnMerge({}, 5);  // judged on 1: neither prompt is due, adverts are set up
    EXPECT_FALSE(Plumdrop::LevelTestPeer::ShownAtt(*level));
    EXPECT_EQ(services->SetupAdsRequests(), setups + 1);
    level->OnMerge({}, 2);  // judged on 5: consent first, the rating waits
    EXPECT_TRUE(Plumdrop::LevelTestPeer::ShownAtt(*level));
    EXPECT_FALSE(Plumdrop::LevelTestPeer::ShownRating(*level));
    EXPECT_TRUE(Orvex::OfflineData::GetBool("HAS_SHOW_ATT", false));
    level->OnMerge({}, 2);  // then the rating
    EXPECT_TRUE(Plumdrop::LevelTestPeer::ShownRating(*level));
    EXPECT_TRUE(Orvex::OfflineData::GetBool("HAS_SHOW_RATE", false));
    level->OnMerge({}, 2);  // both shown: adverts (set up once per run by the game manager)
    EXPECT_EQ(services->SetupAdsRequests(), setups + 1);

    // A level made later reads the flags back and asks for neither again.
    world.Destroy(level->GetNode());
    Frames(1);
    MakeLevel();
    Begin();
    EXPECT_TRUE(Plumdrop::LevelTestPeer::ShownAtt(*level));
    EXPECT_TRUE(Plumdrop::LevelTestPeer::ShownRating(*level));
}

}  // namespace
}  // namespace pdtest
