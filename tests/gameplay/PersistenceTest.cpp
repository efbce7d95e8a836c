/*
 * Checks how a board is turned into text and back, first as plain JSON and then through a running
 * level. The BoardJson and BadBoard tests need no world: they pin the exact output, the float
 * round trip and what the reader does with damaged or extreme input. The PersistenceTest cases
 * save a live board or store text by hand, let a level restore it over a few frames, and compare
 * blocks, score, highest value and log lines. Stored text has to be in place before the level
 * begins, and log captures have to exist before the step they watch.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/gameplay/BoardFixture.h"

using Plumdrop::Block;
using Plumdrop::BlockData;
using Plumdrop::LevelData;
namespace board = Plumdrop::board;

namespace pdtest {
namespace {

// Compares the whole string, so a change in key order, spacing or number format fails here even if
// the reader would still accept the result.
TEST(BoardJson, ExactCompactFormInDeclarationOrder) {
    LevelData d;
    d.levelID = 7;
    d.score = 1234;
    BlockData b;
    b.level = 3;
    b.velocity = {0.1f, -2.5f, 0};
    b.angleVelocity = {0, 1e-7f, 0};
    b.pos = {1, 0.5f, 12.25f};
    // Negative zero has to come out as plain 0, as the expected text shows.
    b.localRotate = {0, 90, -0.0f};
    d.listsBlocks = {b};
    EXPECT_EQ(board::ToJson(d),
              "{\"levelID\":7,\"score\":1234,\"listsBlocks\":[{\"level\":3,"
              "\"velocity\":{\"x\":0.1,\"y\":-2.5,\"z\":0},\"angleVelocity\":{\"x\":0,\"y\":1e-07,\"z\":0},"
              "\"pos\":{\"x\":1,\"y\":0.5,\"z\":12.25},\"localRotate\":{\"x\":0,\"y\":90,\"z\":0}}]}");
    EXPECT_EQ(board::ToJson(LevelData{}), "{\"levelID\":0,\"score\":0,\"listsBlocks\":[]}");
}

TEST(BoardJson, FloatsReadBackBitForBit) {
    // Picked for the edges of float: 16777217 cannot be held and becomes 16777216, 3.4028235e38 is
    // the largest finite value, 1.17549435e-38 the smallest normal one and 1e-45 the smallest
    // above zero.
    const float values[] = {0.1f, 1.0f / 3, 16777217.0f, 3.4028235e38f, 1.17549435e-38f, -123.456f, 1e-45f};
    for (float v : values) {
        LevelData d;
        BlockData b;
        b.pos = {v, -v, v * 0.5f};
        d.listsBlocks = {b};
        auto back = board::FromJson(board::ToJson(d), "test");
        ASSERT_TRUE(back.has_value());
        // Coordinates beyond the board's bound are clamped on reading; compare what was written.
        const float expect = std::min(std::abs(v), board::kMaxCoordinate);
        EXPECT_EQ(std::abs(back->listsBlocks[0].pos.x), expect) << v;
        std::string one;
        // The board reader clamps, so the writer is also checked alone, where even the largest
        // float must survive. memcmp compares bits, which is stricter than == since that treats 0
        // and -0 as equal.
        board::AppendFloat(one, v);
        float parsed = std::strtof(one.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&parsed, &v, sizeof v), 0) << one;
    }
    std::string nan;
    // JSON has no way to write NaN, so it is expected as 0 and the text stays readable.
    board::AppendFloat(nan, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan, "0");
}

// One damaged text and its expected outcome. When isBoard is false the text must be refused as a
// whole, and score and blocks are not looked at.
struct BadCase {
    const char* name;
    const char* text;
    bool isBoard;
    int score;
    size_t blocks;
};

class BadBoard : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadBoard, IsRefusedOrClampedNeverCrashes) {
    const BadCase& c = GetParam();
    auto d = board::FromJson(c.text, "test");
    ASSERT_EQ(d.has_value(), c.isBoard);
    if (!d) return;
    EXPECT_EQ(d->score, c.score);
    EXPECT_EQ(d->listsBlocks.size(), c.blocks);
}

// A wrong type costs only its own value: in WrongTypes the score falls back to 0, the entry with a
// bad level still counts as a block and the bare 7 is dropped, leaving one. Text whose top level
// is not an object is refused. Scores are limited to the int range from 0, so -50 gives 0 and
// 1e300 gives the largest int.
INSTANTIATE_TEST_SUITE_P(
    Board, BadBoard,
    ::testing::Values(BadCase{"NotJson", "not a board {", false, 0, 0}, BadCase{"Empty", "", false, 0, 0},
                      BadCase{"Array", "[1,2]", false, 0, 0},
                      BadCase{"WrongTypes", "{\"score\":\"abc\",\"listsBlocks\":[{\"level\":\"x\"},7]}", true, 0, 1},
                      BadCase{"ListNotArray", "{\"score\":3,\"listsBlocks\":5}", true, 3, 0},
                      BadCase{"NegativeScore", "{\"score\":-50}", true, 0, 0},
                      BadCase{"HugeScore", "{\"score\":1e300}", true, std::numeric_limits<int>::max(), 0},
                      BadCase{"UnknownKeysIgnored", "{\"score\":2,\"extra\":{\"a\":1}}", true, 2, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BoardJson, OutOfRangeValuesAreClamped) {
    LogCapture log;
    auto d = board::FromJson(
        "{\"listsBlocks\":[{\"level\":1e9,\"pos\":{\"x\":1e30,\"y\":\"2\",\"z\":-1e30},"
        "\"velocity\":{\"x\":5e6}},{\"level\":-4}]}",
        "test");
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->listsBlocks.size(), 2u);
    EXPECT_EQ(d->listsBlocks[0].level, board::kMaxValue);
    // x and z are numbers out of range and go to the nearest bound, but y is the string "2", which
    // is not converted: it keeps its default of 0.
    EXPECT_EQ(d->listsBlocks[0].pos, (engine::Vec3{board::kMaxCoordinate, 0, -board::kMaxCoordinate}));
    EXPECT_EQ(d->listsBlocks[0].velocity.x, board::kMaxSpeed);
    EXPECT_EQ(d->listsBlocks[1].level, 0);
    // Each line says the one thing that happened to its value.
    ASSERT_FALSE(log.lines.empty());
    for (const auto& line : log.lines) {
        const bool clamped = line.find("clamped") != std::string::npos;
        const bool kept = line.find("default kept") != std::string::npos;
        // For two bools, unequal means exactly one is true, so a line that claims both outcomes,
        // or neither, fails.
        EXPECT_NE(clamped, kept) << line;
    }
    EXPECT_TRUE(log.Has("\"level\" is 1e+09, outside [0, 60]; clamped"));
    EXPECT_TRUE(log.Has("\"y\" is not a number; default kept"));
}

// A list that is too long is shortened to kMaxBlocks; the board itself is still accepted.
TEST(BoardJson, ThousandsOfBlocksAreCut) {
    std::string text = "{\"listsBlocks\":[";
    for (int i = 0; i < 5000; ++i) text += (i ? ",{\"level\":1}" : "{\"level\":1}");
    text += "]}";
    auto d = board::FromJson(text, "test");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->listsBlocks.size(), size_t(board::kMaxBlocks));
}

// Gravity is off and there is no floor, so a block without velocity stays where it was put and
// positions can be compared exactly.
class PersistenceTest : public BoardTest {
protected:
    void SetUp() override {
        physics.SetGravity({0, 0, 0});
        MakeLevel();
    }
    // Frames until the restore has placed `n` blocks; nothing has moved them yet at that point.
    bool RestoreUntil(size_t n) {
        // Checks before running each frame, so it stops at the first frame where the count fits,
        // and gives up after ten.
        for (int i = 0; i < 10; ++i) {
            if (level->blockList.size() == n) return true;
            Frames(1);
        }
        return false;
    }
};

TEST_F(PersistenceTest, SaveAndRestoreReproduceEveryField) {
    Begin();
    Put(0, {-1.5f, 0.5f, 2}, {0.25f, 0, 3.5f});
    Block* b = Put(4, {1.25f, 0.75f, 6.125f}, {-1, 2, 0.5f});
    // Put() sets no rotation or spin, so they are added here; otherwise those two fields would
    // only be compared at their defaults.
    b->GetNode()->SetLocalEulerAngles({10, 45, -30});
    b->body->SetAngularVelocity({0.5f, -1, 2});
    Block* bomb = Put(0, {0, 0.5f, 4});
    bomb->SetValue(Block::BOMB);
    level->OnExplodeAt({}, 2);  // a burst saves the board
    const std::string text = level->OfflineLevelData();
    auto saved = board::FromJson(text, "test");
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->listsBlocks.size(), 2u) << "bombs and hearts are never saved";
    // Expected values come from the live blocks, not from the saved text, so an error in writing
    // cannot hide itself. The filter skips the bomb, whose value is negative, which keeps the
    // indexes in step with the restored list.
    std::vector<BlockData> before;
    for (auto& r : level->blockList)
        if (r->GetValue() >= 0) before.push_back(r->GetBlockData());

    // A new level restores the stored text.
    world.Destroy(level->GetNode());
    // The blocks are children of the container, not of the level, so it has to go too or the old
    // blocks would remain beside the restored ones. The frame after it lets the destruction
    // finish.
    world.Destroy(container);
    Frames(1);
    MakeLevel();
    Orvex::OfflineData::SetString("OFFLINE_LEVEL_SAVE", text);
    // Called directly because Begin() would run three frames, and the restored velocities would
    // already have moved the blocks by the time they are compared.
    level->BeginLevel(false);
    ASSERT_TRUE(RestoreUntil(2));
    for (size_t i = 0; i < 2; ++i) {
        const BlockData now = level->blockList[i]->GetBlockData();
        EXPECT_EQ(now.level, before[i].level);
        EXPECT_EQ(now.pos, before[i].pos);
        EXPECT_EQ(now.velocity, before[i].velocity);
        EXPECT_EQ(now.angleVelocity, before[i].angleVelocity);
        EXPECT_NEAR(now.localRotate.x, before[i].localRotate.x, 1e-3f);
        EXPECT_NEAR(now.localRotate.y, before[i].localRotate.y, 1e-3f);
        EXPECT_NEAR(now.localRotate.z, before[i].localRotate.z, 1e-3f);
        EXPECT_TRUE(level->blockList[i]->IsFree());
    }
    // Score and highest value are read after two more frames, once the restore has ended. The
    // highest of the restored values 0 and 4 is 4.
    Frames(2);
    EXPECT_EQ(level->GetMaxLevel(), 4);
    EXPECT_EQ(level->GetScore(), 0);
}

// An empty list is still a save: the score of 77 is kept and no starting board, which would bring
// one block, is loaded.
TEST_F(PersistenceTest, EmptyStoredListRestoresAnEmptyBoardWithItsScore) {
    Begin("{\"levelID\":0,\"score\":77,\"listsBlocks\":[]}");
    Frames(2);
    EXPECT_TRUE(level->blockList.empty());
    EXPECT_EQ(level->GetScore(), 77);
}

TEST_F(PersistenceTest, CorruptStoredTextIsLoggedAndTreatedAsNoSave) {
    LogCapture log;
    // Cut off in the middle, as a half-written save would be.
    Begin("{\"levelID\":0,\"score\":");
    Frames(2);
    EXPECT_TRUE(log.Has("not a board"));
    // No save: one of the starting boards (test board N scores 10 N) is loaded instead.
    ASSERT_EQ(level->blockList.size(), 1u);
    EXPECT_GE(level->GetScore(), 10);
}

TEST_F(PersistenceTest, FirstStartLoadsAStartingBoard) {
    Begin("");
    Frames(2);
    ASSERT_EQ(level->blockList.size(), 1u);
    // The score reveals which board was picked: a score of 70 means board 7, whose single block
    // has value 7 mod 5 = 2, and that must also be the highest value.
    const int n = level->GetScore() / 10;
    EXPECT_GE(n, 1);
    EXPECT_LE(n, Plumdrop::Level::TotalLevel);
    EXPECT_EQ(level->GetMaxLevel(), n % 5);
}

TEST_F(PersistenceTest, MissingStartingBoardGivesAnEmptyBoardAndALogLine) {
    Begin();
    // Created after Begin(), so the line it finds can only come from the load of board 21.
    LogCapture log;
    level->OnClearData();
    level->OnLoadLevel(21);
    Frames(4);
    EXPECT_TRUE(log.Has("no packaged board Levels/Level_21"));
    EXPECT_TRUE(level->blockList.empty());
}

TEST_F(PersistenceTest, HandPlacedBlocksAreSavedAndAdopted) {
    Begin();
    // Instantiated straight into the container instead of through Put(), so the level's list does
    // not know the block yet. Saving must write it and also add it to the list.
    engine::Node* n = world.Instantiate(level->blockTemplate.asset.get(), container);
    n->SetPosition({0, 0.5f, 3});
    n->GetComponent<Block>()->SetValue(2);
    ASSERT_TRUE(level->blockList.empty());
    Plumdrop::LevelTestPeer::Save(*level);
    auto saved = board::FromJson(level->OfflineLevelData(), "test");
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->listsBlocks.size(), 1u);
    EXPECT_EQ(saved->listsBlocks[0].level, 2);
    EXPECT_EQ(level->blockList.size(), 1u);
}

// A block that fell off the board is neither saved nor, from an older save, brought back.
TEST_F(PersistenceTest, BlocksBelowTheBoardAreLeftOut) {
    Begin();
    Put(2, {0, 0.5f, 3});
    Put(3, {1, -50, 9});
    Put(1, {-1, 0.2f, 5});
    Plumdrop::LevelTestPeer::Save(*level);
    auto saved = board::FromJson(level->OfflineLevelData(), "test");
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->listsBlocks.size(), 2u);
    // The blocks that remain keep their order: 2, 3, 1 becomes 2, 1 once the one at y -50 is left
    // out.
    EXPECT_EQ(saved->listsBlocks[0].level, 2);
    EXPECT_EQ(saved->listsBlocks[1].level, 1);

    world.Destroy(level->GetNode());
    world.Destroy(container);
    Frames(1);
    MakeLevel();
    LogCapture log;
    Begin("{\"score\":9,\"listsBlocks\":[{\"level\":4,\"pos\":{\"x\":0,\"y\":-6892,\"z\":4}},"
          "{\"level\":2,\"pos\":{\"x\":0,\"y\":0.5,\"z\":4}}]}");
    ASSERT_TRUE(RestoreUntil(1));
    Frames(2);
    EXPECT_EQ(level->blockList.size(), 1u);
    // The dropped block had value 4, so a highest value of 2 shows that it was left out before the
    // maximum was taken.
    EXPECT_EQ(level->GetMaxLevel(), 2);
    EXPECT_TRUE(log.Has("1 block(s) below the board left out"));
}

TEST_F(PersistenceTest, HudArrivingAfterTheRestoreShowsTheRestoredScore) {
    // The HUD's show animation can end after the board is back: it must not read 0 until a merge.
    Plumdrop::LevelTestPeer::Score(*level) = 40;
    EXPECT_EQ(AttachHud()->scoreShown, 40);
    // Each AttachHud() makes a new FakeHud that starts at -1, so -1 here means the level did not
    // send it a score of 0.
    Plumdrop::LevelTestPeer::Score(*level) = 0;
    EXPECT_EQ(AttachHud()->scoreShown, -1) << "nothing to show on an empty board";
}

}  // namespace
}  // namespace pdtest
