/*
 * Checks how episode progress is kept in a small binary file, and what a load makes of files that
 * are too short, too long or malformed. Most tests put records in memory or bytes on disk, call
 * the manager once, then compare file, records, current episode and level, and logged errors.
 * Later ones add an episode list: playing a level turns a list entry into a saved record, and
 * loading turns the marked record back into a list index. A restart destroys the manager, so tests
 * that go on make a new one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/game/GameManagerFixture.h"

namespace {

using EpisodeHash = GameManager::EpisodeHash;
constexpr std::string_view kTag = "[Exception Catched]";

// One 25-byte record as the file holds it.
void AppendRecord(GameManagerTest::Bytes& out, uint64_t low, uint64_t high, int32_t level, int32_t total,
                  unsigned char current) {
    // The least significant byte goes first: low = 0x0102 gives 02 01 and then six zeros. With the
    // fields below, a record takes 8 + 8 + 4 + 4 + 1 = 25 bytes.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(low >> (8 * i)));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(high >> (8 * i)));
    // The cast to unsigned makes the shift work on the plain bit pattern of a negative value, so
    // -1 comes out as FF FF FF FF.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(uint32_t(level) >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(uint32_t(total) >> (8 * i)));
    out.push_back(current);
}

TEST_F(GameManagerTest, LoadWithoutFileStillListensToBanners) {
    auto* gm = MakeManager();
    gm->currentEpisode = 4;
    gm->currentLevel = 9;
    gm->LoadData();
    EXPECT_TRUE(gm->savedEpisodeHashes.empty());
    EXPECT_EQ(gm->GetCurrentEpisode(), 0);
    EXPECT_EQ(gm->GetCurrentLevel(), 0);
    EXPECT_TRUE(errorTags_.empty());

    Orvex::AdMediation::OnBannerLoaded().Raise("banner-unit", 50.0f);
    EXPECT_TRUE(gm->IsBannerReady());
    // The failure names a different unit than the load did and still clears the flag, so the unit
    // name plays no part here.
    Orvex::AdMediation::OnBannerLoadFailed().Raise("another-unit", "no fill");
    EXPECT_FALSE(gm->IsBannerReady());

    gm->LoadData();  // a second load must not listen twice
    EXPECT_EQ(Orvex::AdMediation::OnBannerLoaded().Count(), 1u);
    Restart();  // destroyed: no longer listening
    EXPECT_EQ(Orvex::AdMediation::OnBannerLoaded().Count(), 0u);
    EXPECT_EQ(Orvex::AdMediation::OnBannerLoadFailed().Count(), 0u);
}

TEST_F(GameManagerTest, LoadReadsWhatTheFileHolds) {
    struct Case {
        const char* name;
        Bytes bytes;
        size_t records;
        bool error;
        int episode, level;  // afterwards; 7 and 9 beforehand
    };
    Bytes oneCurrent{1, 0, 1, 0};
    AppendRecord(oneCurrent, 1, 2, 3, 4, 2);  // any non-zero byte marks the current episode
    Bytes twoOfThree{1, 0, 3, 0};
    AppendRecord(twoOfThree, 1, 2, 3, 4, 1);
    AppendRecord(twoOfThree, 5, 6, 7, 8, 0);
    Bytes halfRecord{1, 0, 1, 0};
    AppendRecord(halfRecord, 1, 2, 3, 4, 1);
    // One byte short of the 25: all the numbers are there and just the current flag is missing,
    // yet the record is not kept.
    halfRecord.resize(4 + 24);
    // 30 bytes where the count calls for 29. Unlike a short file, a long one yields no records at
    // all, not even the whole ones at its start.
    Bytes trailing = oneCurrent;
    trailing.push_back(0);
    Bytes version9 = oneCurrent;
    version9[0] = 9;
    Bytes minLevel{1, 0, 2, 0};
    AppendRecord(minLevel, 1, 2, 3, 4, 0);
    AppendRecord(minLevel, 5, 6, std::numeric_limits<int32_t>::min(), 4, 1);
    Bytes negativeTotal{1, 0, 1, 0};
    AppendRecord(negativeTotal, 1, 2, 3, -1, 0);
    Bytes lastCurrentWins{1, 0, 2, 0};
    AppendRecord(lastCurrentWins, 1, 2, 11, 20, 1);
    AppendRecord(lastCurrentWins, 3, 4, 12, 20, 1);

    // Version 0 counts as an empty save whatever follows it; version 1 must be exactly 4 + 25 *
    // count bytes long. With no episode list set, a marked record gives episode 0 and its own
    // level.
    const Case cases[] = {
        {"two zero bytes", {0, 0}, 0, false, 0, 0},
        {"version 0 with bytes after it", {0, 0, 5, 0, 1, 2, 3}, 0, false, 0, 0},
        {"header only", {1, 0, 0, 0}, 0, false, 0, 0},
        {"one current record", oneCurrent, 1, false, 0, 3},
        {"last current record wins", lastCurrentWins, 2, false, 0, 12},
        {"3 announced, 2 present", twoOfThree, 2, true, 7, 9},
        {"record cut short", halfRecord, 0, true, 7, 9},
        {"one byte", {1}, 0, true, 7, 9},
        {"empty file", {}, 0, true, 7, 9},
        {"version without count", {1, 0, 1}, 0, true, 7, 9},
        {"version 9", version9, 0, true, 7, 9},
        {"version 0xFFFF", {0xFF, 0xFF, 0, 0}, 0, true, 7, 9},
        {"a byte after the last record", trailing, 0, true, 7, 9},
        {"header with bytes after it", {1, 0, 0, 0, 0}, 0, true, 7, 9},
        {"current level INT_MIN", minLevel, 1, true, 7, 9},
        {"negative level count", negativeTotal, 0, true, 7, 9},
    };
    // One manager serves all rows, so each load also has to drop the records of the row before:
    // "record cut short" expects 0 right after a row that left 2.
    auto* gm = MakeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errorTags_.clear();
        WriteSave(c.bytes);
        gm->currentEpisode = 7;
        gm->currentLevel = 9;
        gm->LoadData();
        EXPECT_EQ(gm->savedEpisodeHashes.size(), c.records);
        EXPECT_EQ(ErrorsTagged(kTag), c.error ? 1 : 0);
        EXPECT_EQ(gm->currentEpisode, c.episode);
        EXPECT_EQ(gm->currentLevel, c.level);
    }
}

// Megabytes of noise, even behind a valid header, are refused at once and decode into nothing.
TEST_F(GameManagerTest, LargeRandomFileIsRefusedUnread) {
    // The count has 16 bits, so the longest valid file is 4 + 25 * 65535 = 1638379 bytes. These
    // 3145728 bytes are too many for any count the noise may hold.
    Bytes noise(3 * 1024 * 1024);
    uint32_t x = 12345;
    // The fixed seed gives the same bytes on each run. The top byte is taken because the low bits
    // of such a generator repeat after short cycles.
    for (auto& b : noise) b = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);
    noise[0] = 1;
    noise[1] = 0;
    WriteSave(noise);
    auto* gm = MakeManager();
    gm->LoadData();
    EXPECT_TRUE(gm->savedEpisodeHashes.empty());
    EXPECT_EQ(ErrorsTagged(kTag), 1);
}

TEST_F(GameManagerTest, TruncatedFileKeepsTheRecordsReadSoFar) {
    Bytes bytes{1, 0, 3, 0};
    AppendRecord(bytes, 1, 2, 3, 4, 1);
    AppendRecord(bytes, 5, 6, 7, 8, 0);
    WriteSave(bytes);
    auto* gm = MakeManager();
    gm->LoadData();
    ASSERT_EQ(gm->savedEpisodeHashes.size(), 2u);
    EXPECT_EQ(gm->savedEpisodeHashes[0], (EpisodeHash{1, 2, 3, 4, true}));
    EXPECT_EQ(gm->savedEpisodeHashes[1], (EpisodeHash{5, 6, 7, 8, false}));
    EXPECT_EQ(ReadSave(), bytes) << "loading never rewrites the file";
}

TEST_F(GameManagerTest, ClearSaveWritesTheBareHeader) {
    auto* gm = MakeManager();
    gm->savedEpisodeHashes = {{1, 2, 3, 4, true}};
    gm->ClearSave();
    EXPECT_TRUE(gm->savedEpisodeHashes.empty());
    EXPECT_EQ(ReadSave(), (Bytes{0x01, 0x00, 0x00, 0x00}));
}

TEST_F(GameManagerTest, OneRecordIsTwentyNineBytes) {
    auto* gm = MakeManager();
    gm->savedEpisodeHashes = {{1, 2, 3, 4, true}};
    gm->SaveData();
    const Bytes expected{0x01, 0x00, 0x01, 0x00,                           // version, count
                         0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,   // low
                         0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,   // high
                         0x03, 0x00, 0x00, 0x00,                           // levelID
                         0x04, 0x00, 0x00, 0x00,                           // totalLevel
                         0x01};                                            // current
    EXPECT_EQ(ReadSave(), expected);
}

TEST_F(GameManagerTest, SaveAndLoadRoundTripExtremeValues) {
    constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();
    // The values use the full 64 bits, top bit included. The marked record has level 2147483647
    // with a total of 0, so loading does not hold the level against the total.
    const std::vector<EpisodeHash> records{
        {kMax64, 0x8000000000000001ull, 0, 0, false},
        {0, kMax64, std::numeric_limits<int32_t>::max(), 0, true},
        {0x0123456789abcdefull, 0xfedcba9876543210ull, 42, 100, false},
    };
    auto* gm = MakeManager();
    gm->savedEpisodeHashes = records;
    gm->SaveData();
    EXPECT_EQ(ReadSave().size(), 4u + 25u * records.size());

    Restart();
    gm = MakeManager();
    gm->LoadData();
    EXPECT_EQ(gm->savedEpisodeHashes, records);
    EXPECT_EQ(gm->GetCurrentLevel(), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(errorTags_.empty());
}

TEST_F(GameManagerTest, FailedSaveIsLoggedAndKeepsMemory) {
    std::filesystem::create_directories(SavePath());  // a folder where the file should go
    auto* gm = MakeManager();
    gm->savedEpisodeHashes = {{1, 2, 3, 4, true}};
    gm->SaveData();
    EXPECT_EQ(ErrorsTagged(kTag), 1);
    EXPECT_EQ(gm->savedEpisodeHashes.size(), 1u);
}

TEST_F(GameManagerTest, CountAbove16BitsSavesTheFirst65535) {
    auto* gm = MakeManager();
    // That is 65537 records. Simply cut to 16 bits, the count would read 1; it has to stop at
    // 65535 (FF FF), with exactly that many records behind it.
    gm->savedEpisodeHashes.resize(GameManager::kMaxRecords + 2);
    gm->savedEpisodeHashes.back().isCurrentEpisode = true;  // left out: beyond the count
    gm->SaveData();
    EXPECT_EQ(ErrorsTagged(kTag), 1);
    const Bytes bytes = ReadSave();
    ASSERT_EQ(bytes.size(), 4u + 25u * GameManager::kMaxRecords);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(gm->savedEpisodeHashes.size(), GameManager::kMaxRecords + 2) << "memory is unchanged";
}

TEST_F(GameManagerTest, ResetGameEmptiesStoreAndFile) {
    auto& store = engine::KeyValueStore::Default();
    store.SetInt("BESTSCORE", 1024);
    store.SetString("OFFLINE_LEVEL_SAVE", "{}");
    store.SetFloat("volume", 0.5f);
    auto* gm = MakeManager();
    gm->savedEpisodeHashes = {{1, 2, 3, 4, true}};
    gm->currentEpisode = 2;
    gm->currentLevel = 5;
    gm->testEpisodeName = "test";
    gm->ResetGame();

    EXPECT_EQ(store.Size(), 0u);
    EXPECT_EQ(ReadSave(), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(gm->savedEpisodeHashes.empty());
    EXPECT_EQ(gm->episodeIndexPos, -1);
    EXPECT_EQ(gm->currentEpisode, 0);
    EXPECT_EQ(gm->currentLevel, 0);
    EXPECT_EQ(gm->testEpisodeName, "");
}

TEST_F(GameManagerTest, ScenesInBuildLeaveOutTheBootScene) {
    // Set before the manager is made, because its scene list is already filled once it exists.
    // Folders and the last extension are cut off, so "Levels/My.Level.json" becomes "My.Level".
    world_->SetBuildList({"Scenes/Boot", "Assets/Scenes/Game.scene", "Emoji", "Levels/My.Level.json"});
    auto* gm = MakeManager();
    EXPECT_EQ(gm->scenesInBuild, (std::vector<std::string>{"Game", "Emoji", "My.Level"}));
    EXPECT_TRUE(gm->HasScene("Emoji"));
    EXPECT_FALSE(gm->HasScene("Boot"));
}

// The episode list is never built by this game; when one is given, the records follow it.
TEST_F(GameManagerTest, EpisodeListDrivesTheSavedRecords) {
    auto* gm = MakeManager();
    // Without a list the answer is 0, the same as for the first entry, so 0 alone does not prove a
    // match.
    EXPECT_EQ(gm->GetEpisodeID({1, 1}), 0);
    gm->PlayLevelIndex(3);  // no list: nothing
    EXPECT_TRUE(gm->savedEpisodeHashes.empty());

    gm->episodeHashList = std::vector<EpisodeHash>{{10, 1}, {20, 2}, {30, 3}};
    gm->currentEpisode = 9;  // outside the list: falls back to episode 1
    gm->PlayLevelIndex(4);
    EXPECT_EQ(gm->currentEpisode, 1);
    EXPECT_EQ(gm->currentLevel, 4);
    ASSERT_EQ(gm->savedEpisodeHashes.size(), 1u);
    // Index 1 is the second list entry, {20, 2}. The record takes low and high from there and its
    // level from the call.
    EXPECT_EQ(gm->savedEpisodeHashes[0], (EpisodeHash{20, 2, 4, 0, true}));
    EXPECT_TRUE(gm->IsPlayedEsp(1));
    EXPECT_FALSE(gm->IsPlayedEsp(0));
    EXPECT_FALSE(gm->IsPlayedEsp(7));
    EXPECT_EQ(gm->GetCurrentLevelEsp(1), 4);

    gm->currentEpisode = 2;
    gm->PlayLevelIndex(6);
    ASSERT_EQ(gm->savedEpisodeHashes.size(), 2u);
    EXPECT_FALSE(gm->savedEpisodeHashes[0].isCurrentEpisode);
    EXPECT_EQ(gm->savedEpisodeHashes[1], (EpisodeHash{30, 3, 6, 0, true}));

    gm->OnClearCurrentEsp();  // every mark cleared, order kept, file written
    EXPECT_EQ(gm->savedEpisodeHashes[0].low, 20u);
    EXPECT_EQ(gm->savedEpisodeHashes[1].low, 30u);
    EXPECT_FALSE(gm->savedEpisodeHashes[1].isCurrentEpisode);
    EXPECT_EQ(ReadSave().size(), 4u + 2 * 25u);

    Restart();
    gm = MakeManager();
    // The list is not part of the save, so it has to be given again before loading; otherwise the
    // marked record {20, 2} would map to index 0 instead of 1.
    gm->episodeHashList = std::vector<EpisodeHash>{{10, 1}, {20, 2}, {30, 3}};
    gm->currentEpisode = 5;
    gm->PlayLevelIndex(8);
    gm->LoadData();
    EXPECT_EQ(gm->GetCurrentEpisode(), 1);  // the index of the marked record's episode
    EXPECT_EQ(gm->GetCurrentLevel(), 8);
}

TEST_F(GameManagerTest, PlayLevelWithOneEpisodeAndNoValidIndexChangesNothing) {
    auto* gm = MakeManager();
    gm->episodeHashList = std::vector<EpisodeHash>{{10, 1}};
    // The fallback index 1 does not exist in a list of one, so the call leaves both the episode
    // and the records untouched.
    gm->currentEpisode = 3;
    gm->PlayLevelIndex(2);
    EXPECT_EQ(gm->currentEpisode, 3);
    EXPECT_TRUE(gm->savedEpisodeHashes.empty());
}

// The high halves decide and the low halves break ties; level, total and mark are ignored, as the
// last row shows. Read as signed, ~0ull would be -1 and the fourth row would give -1 instead of 1.
TEST(GameManagerEpisodeHash, ComparesHighThenLowUnsigned) {
    struct Case {
        EpisodeHash a, b;
        int expected;
    };
    const Case cases[] = {
        {{0, 1}, {~0ull, 0}, 1},
        {{~0ull, 0}, {0, 1}, -1},
        {{1, 5}, {2, 5}, -1},
        {{~0ull, 5}, {1, 5}, 1},
        {{3, 4, 1, 1, true}, {3, 4, 9, 9, false}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.CompareTo(c.b), c.expected);
}

}  // namespace
