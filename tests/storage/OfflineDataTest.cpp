/*
 * These tests pin down how small saved values are read and written through the key-value store,
 * and the rules the player's score and power counts add on top. The fixture swaps in an empty
 * in-memory store and records log lines, so tests can compare the typed accessors with the raw
 * stored value. The final test uses a file instead: it writes, drops the store, opens the same
 * path again and reads back. The default store is global, so each test that installs one also
 * removes it.
 */
#include "storage/OfflineData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "storage/SaveDataClass.h"
#include "storage/StoreKeys.h"
#include "tests/support/TempPath.h"

using Orvex::OfflineData;

namespace {

// A fresh in-memory store per test, and every log line written meanwhile.
class OfflineDataTest : public ::testing::Test {
protected:
    // Owns copies of the tag and message, since the sink is handed views.
    struct Line {
        engine::log::Level level;
        std::string tag, message;
    };
    void SetUp() override {
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        sink_ = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
                static_cast<OfflineDataTest*>(user)->lines_.push_back({level, std::string(tag), std::string(message)});
            },
            this);
    }
    void TearDown() override {
        // The sink holds a raw pointer to this fixture, so it must be removed before the fixture
        // is destroyed.
        engine::log::RemoveSink(sink_);
        engine::KeyValueStore::SetDefault(nullptr);
    }
    engine::KeyValueStore& Store() { return engine::KeyValueStore::Default(); }

    std::vector<Line> lines_;
    int sink_ = 0;
};

TEST_F(OfflineDataTest, OnlyExactlyOneReadsAsTrue) {
    const struct {
        int stored;
        bool expected;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {0x7fffffff, false}};
    for (const auto& c : cases) {
        Store().SetInt("flag", c.stored);
        // The fallback is true, so a false answer can come from the stored number alone. A stored
        // 2 therefore reads as false, not as a non-zero truth.
        EXPECT_EQ(OfflineData::GetBool("flag", true), c.expected) << c.stored;
    }
}

TEST_F(OfflineDataTest, BoolsAreStoredAsOneAndZero) {
    OfflineData::SetBool("on", true);
    OfflineData::SetBool("off", false);
    EXPECT_EQ(Store().FindInt("on"), 1);
    EXPECT_EQ(Store().FindInt("off"), 0);
    EXPECT_TRUE(OfflineData::GetBool("on"));
    // Passing true as the fallback proves that the stored 0 is found and not taken for a missing
    // key.
    EXPECT_FALSE(OfflineData::GetBool("off", true));
}

TEST_F(OfflineDataTest, MissingKeysGiveTheDefault) {
    EXPECT_TRUE(OfflineData::GetBool("never", true));
    EXPECT_FALSE(OfflineData::GetBool("never", false));
    EXPECT_EQ(OfflineData::GetInt("never", 42), 42);
    EXPECT_EQ(OfflineData::GetFloat("never", 1.5f), 1.5f);
    EXPECT_EQ(OfflineData::GetString("never", "dflt"), "dflt");
    EXPECT_EQ(OfflineData::GetString("never"), "");
}

TEST_F(OfflineDataTest, EmptyKeyWritesStoreNothingAndLogOneOrvexError) {
    // The four writes spell a missing key differently: an empty literal, an empty string object,
    // nullptr and a typed null pointer. All must be refused alike. The lambdas capture nothing, so
    // they convert to plain function pointers.
    const std::vector<std::pair<const char*, void (*)()>> writes = {
        {"SetBool", [] { OfflineData::SetBool("", true); }},
        {"SetInt", [] { OfflineData::SetInt(std::string(), 3); }},
        {"SetFloat", [] { OfflineData::SetFloat(nullptr, 1.0f); }},
        {"SetString", [] { OfflineData::SetString(static_cast<const char*>(nullptr), "x"); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // Clearing before each write makes the count below belong to that write alone.
        lines_.clear();
        write();
        EXPECT_EQ(Store().Size(), 0u);
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_EQ(lines_[0].level, engine::log::Level::Error);
        EXPECT_EQ(lines_[0].tag, "[Orvex]");
        EXPECT_NE(lines_[0].message.find(name), std::string::npos);
    }
    // The line of the last write is still here, because clearing happens at the start of a pass.
    EXPECT_EQ(lines_.size(), 1u);
}

TEST_F(OfflineDataTest, FloatAndStringRefusalsUseTheirExactTexts) {
    OfflineData::SetFloat("", 1.0f);
    OfflineData::SetString("", "x");
    ASSERT_EQ(lines_.size(), 2u);
    // The wording is compared in full, so any change to the message text, even a grammatical one,
    // breaks this test.
    EXPECT_EQ(lines_[0].message, "OrvexOfflineData - SetFloat: Key can't null");
    EXPECT_EQ(lines_[1].message, "OrvexOfflineData - SetString: Key can't null");
}

TEST_F(OfflineDataTest, EmptyKeyReadsGiveTheDefaultSilently) {
    // The 9 is written past the accessor, so getting 4 back shows that an empty key is turned away
    // before the store is consulted.
    Store().SetInt("", 9);  // even if the store itself holds one
    EXPECT_EQ(OfflineData::GetInt("", 4), 4);
    EXPECT_TRUE(OfflineData::GetBool(nullptr, true));
    EXPECT_EQ(OfflineData::GetString("", "d"), "d");
    EXPECT_TRUE(lines_.empty());
}

TEST_F(OfflineDataTest, ContainsAndClearGoStraightToTheStore) {
    OfflineData::SetString(Orvex::StoreKeys::OFFLINE_LEVEL_SAVE, "{}");
    EXPECT_TRUE(OfflineData::ContainsKey(Orvex::StoreKeys::OFFLINE_LEVEL_SAVE));
    OfflineData::ClearKey(Orvex::StoreKeys::OFFLINE_LEVEL_SAVE);
    EXPECT_FALSE(OfflineData::ContainsKey(Orvex::StoreKeys::OFFLINE_LEVEL_SAVE));
    EXPECT_FALSE(OfflineData::ContainsKey(""));
    // Unlike a write, clearing or looking up an empty key leaves no log line.
    OfflineData::ClearKey("");
    EXPECT_TRUE(lines_.empty());
}

// The prefixes already end in an underscore, so joining adds no separator: HIDDENITEM_ and Emoji
// give HIDDENITEM_Emoji.
TEST_F(OfflineDataTest, PerEpisodeKeysAreThePiecesJoined) {
    EXPECT_EQ(Orvex::StoreKeys::UnlockEpisodeKey("Emoji"), "ISUNLOCKEPISODE_Emoji");
    EXPECT_EQ(Orvex::StoreKeys::RVNumberKey("x"), "RVNUMBER_x");
    EXPECT_EQ(Orvex::StoreKeys::EpisodeKey(Orvex::StoreKeys::HIDDENITEM_, "Emoji"), "HIDDENITEM_Emoji");
}

using SaveDataClassTest = OfflineDataTest;

TEST_F(SaveDataClassTest, NewPlayerDefaults) {
    EXPECT_EQ(SaveDataClass::GetBestScore(), 0);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), 5);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), 5);
}

TEST_F(SaveDataClassTest, BestScoreOnlyRises) {
    const struct {
        int set, expected;
    } steps[] = {{-5, 0}, {0, 0}, {100, 100}, {100, 100}, {40, 100}, {101, 101}};
    for (const auto& s : steps) {
        SaveDataClass::SetBestScore(s.set);
        EXPECT_EQ(SaveDataClass::GetBestScore(), s.expected) << "after setting " << s.set;
    }
    // Neither an equal nor a lower value reached the store.
    EXPECT_EQ(Store().FindInt("BESTSCORE"), 101);
}

// Zero is a real count and must stay distinct from a missing key, which reads as 5. A player who
// used up all bombs would otherwise get five back.
TEST_F(SaveDataClassTest, NegativePowerCountsAreIgnoredAndZeroIsKept) {
    SaveDataClass::SetPowerBomb(3);
    SaveDataClass::SetPowerBomb(-1);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), 3);
    SaveDataClass::SetPowerBomb(0);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), 0);
    EXPECT_EQ(Store().FindInt("SAVE_BOMB_NUMBER"), 0);

    SaveDataClass::SetPowerHeart(-1);
    // The refused write must not create the key, or the starting count of 5 would no longer apply.
    EXPECT_FALSE(Store().Has("SAVE_HEART_NUMBER"));
    SaveDataClass::SetPowerHeart(0);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), 0);
}

// The values written first, 0, 9, 512 and true, all differ from the defaults, so reading the
// defaults afterwards proves they were erased.
TEST_F(SaveDataClassTest, EraseAllBringsBackTheDefaults) {
    SaveDataClass::SetPowerHeart(0);
    SaveDataClass::SetPowerBomb(9);
    SaveDataClass::SetBestScore(512);
    OfflineData::SetBool(Orvex::StoreKeys::MANAGER_HAS_SHOW_RATE, true);
    Store().DeleteAll();
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), 5);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), 5);
    EXPECT_EQ(SaveDataClass::GetBestScore(), 0);
    EXPECT_FALSE(OfflineData::GetBool(Orvex::StoreKeys::MANAGER_HAS_SHOW_RATE));
}

}  // namespace

namespace {

// This test has no fixture, so it installs and removes the default store itself.
TEST(OfflineDataOnDisk, ValuesSurviveARestartOfTheGame) {
    const pd::test::ScratchDir dir(pd::test::TestTempPath("offlinedata"));
    const std::string path = (dir.Path() / engine::KeyValueStore::kFileName).string();
    engine::KeyValueStore::SetDefault(engine::KeyValueStore::Open(path));
    SaveDataClass::SetBestScore(2048);
    SaveDataClass::SetPowerBomb(0);
    OfflineData::SetBool(Orvex::StoreKeys::HAS_SHOW_RATE, true);
    OfflineData::SetFloat("volume", 0.25f);
    // The first store is let go before the same path is opened again, so the values below must
    // come from the file and not from memory.
    engine::KeyValueStore::SetDefault(nullptr);  // the game quits

    engine::KeyValueStore::SetDefault(engine::KeyValueStore::Open(path));
    EXPECT_EQ(SaveDataClass::GetBestScore(), 2048);
    // The saved 0 must survive as 0, while the heart count, never written here, falls back to 5.
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), 0);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), 5);
    EXPECT_TRUE(OfflineData::GetBool(Orvex::StoreKeys::HAS_SHOW_RATE));
    // 0.25 has an exact binary form, so an exact comparison is fitting after the trip through the
    // file.
    EXPECT_EQ(OfflineData::GetFloat("volume"), 0.25f);
    // The store is dropped while the scratch folder object still exists, since that object is
    // destroyed at the end of this scope.
    engine::KeyValueStore::SetDefault(nullptr);
}

}  // namespace
