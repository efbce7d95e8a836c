#include "engine/store/KeyValueStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace fs = std::filesystem;
using engine::KeyValueStore;

namespace {

// Every line logged while it lives.
struct LogCapture {
    struct Line {
        engine::log::Level level;
        std::string tag, message;
    };
    std::vector<Line> lines;
    int id;
    LogCapture() {
        id = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
                static_cast<LogCapture*>(user)->lines.push_back({level, std::string(tag), std::string(message)});
            },
            this);
    }
    ~LogCapture() { engine::log::RemoveSink(id); }
    int Errors() const {
        int n = 0;
        for (const auto& l : lines) n += l.level == engine::log::Level::Error;
        return n;
    }
};

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("kvstore-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir_);
        path_ = (dir_ / "store.db").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(KeyValueStoreTest, TypedValuesSurviveReopen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        auto s = KeyValueStore::Open(path_);
        EXPECT_TRUE(s->IsPersistent());
        s->SetInt("int.max", std::numeric_limits<int32_t>::max());
        s->SetInt("int.min", std::numeric_limits<int32_t>::min());
        s->SetFloat("float.whole", 3.0f);
        s->SetFloat("float.tiny", 1e-38f);
        s->SetFloat("float.negzero", -0.0f);
        s->SetFloat("float.nan", nan);
        s->SetString("text", "emoji \xF0\x9F\x8D\x91 and a \0 byte");
        s->SetString("empty", "");
        s->SetString(std::string("key with\0nul", 12), "v");
    }
    auto s = KeyValueStore::Open(path_);
    EXPECT_EQ(s->FindInt("int.max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s->FindInt("int.min"), std::numeric_limits<int32_t>::min());
    // A whole float stays a float, not an int.
    EXPECT_EQ(s->FindFloat("float.whole"), 3.0f);
    EXPECT_FALSE(s->FindInt("float.whole"));
    EXPECT_EQ(s->FindFloat("float.tiny"), 1e-38f);
    EXPECT_TRUE(std::signbit(*s->FindFloat("float.negzero")));
    EXPECT_TRUE(std::isnan(*s->FindFloat("float.nan")));
    EXPECT_EQ(s->FindString("text"), std::string("emoji \xF0\x9F\x8D\x91 and a \0 byte"));
    EXPECT_EQ(s->FindString("empty"), "");
    EXPECT_EQ(s->GetString(std::string("key with\0nul", 12), "-"), "v");
    EXPECT_EQ(s->Size(), 9u);
}

TEST_F(KeyValueStoreTest, ReadOfOtherTypeOrMissingKeyGivesDefault) {
    auto s = KeyValueStore::Open(path_);
    s->SetString("name", "plum");
    s->SetInt("count", 2);
    EXPECT_EQ(s->GetInt("name", -7), -7);
    EXPECT_EQ(s->GetFloat("count", 0.5f), 0.5f);
    EXPECT_EQ(s->GetString("count", "dflt"), "dflt");
    EXPECT_EQ(s->GetInt("missing", 5), 5);
    EXPECT_TRUE(s->Has("name"));
    EXPECT_FALSE(s->Has("missing"));
}

TEST_F(KeyValueStoreTest, OverwriteChangesTypeAndPersists) {
    {
        auto s = KeyValueStore::Open(path_);
        s->SetInt("k", 1);
        s->SetString("k", "now text");
    }
    auto s = KeyValueStore::Open(path_);
    EXPECT_FALSE(s->FindInt("k"));
    EXPECT_EQ(s->FindString("k"), "now text");
}

TEST_F(KeyValueStoreTest, DeleteAndDeleteAllReachTheFile) {
    {
        auto s = KeyValueStore::Open(path_);
        s->SetInt("a", 1);
        s->SetInt("b", 2);
        s->SetInt("c", 3);
        s->Delete("b");
        s->Delete("never-there");
        EXPECT_FALSE(s->Has("b"));
    }
    {
        auto s = KeyValueStore::Open(path_);
        EXPECT_EQ(s->Size(), 2u);
        EXPECT_FALSE(s->Has("b"));
        s->DeleteAll();
        EXPECT_EQ(s->Size(), 0u);
        s->SetInt("after", 9);
    }
    auto s = KeyValueStore::Open(path_);
    EXPECT_EQ(s->Size(), 1u);
    EXPECT_EQ(s->GetInt("after", 0), 9);
}

// A write is on disk the moment Set returns: another connection sees it while the store is still open.
TEST_F(KeyValueStoreTest, EveryWriteIsCommittedAtOnce) {
    auto s = KeyValueStore::Open(path_);
    s->SetInt("best", 4096);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT value FROM kv WHERE key = 'best'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 4096);
    sqlite3_finalize(st);
    sqlite3_close(other);
}

TEST_F(KeyValueStoreTest, DamagedFileIsMovedAsideAndAFreshStoreUsed) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", std::string(4096, 'x')},
        {"half a header", std::string("SQLite format 3\0", 16) + std::string(100, '\x7f')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        for (const auto& f : FilesStartingWith("store.db")) fs::remove(dir_ / f);
        { std::ofstream(path_, std::ios::binary) << bytes; }
        LogCapture log;
        auto s = KeyValueStore::Open(path_);
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_EQ(s->Size(), 0u);
        EXPECT_TRUE(s->IsPersistent());
        // The damaged bytes are kept beside the new store.
        bool kept = false;
        for (const auto& f : FilesStartingWith("store.db.corrupt-")) {
            std::ifstream in(dir_ / f, std::ios::binary);
            std::string got((std::istreambuf_iterator<char>(in)), {});
            kept = kept || got == bytes;
        }
        EXPECT_TRUE(kept);
        s->SetInt("fresh", 1);
        s.reset();
        EXPECT_EQ(KeyValueStore::Open(path_)->GetInt("fresh", 0), 1);
    }
}

// A real database whose inner pages were overwritten fails the quick check.
TEST_F(KeyValueStoreTest, DatabaseWithDamagedPagesIsMovedAside) {
    {
        auto s = KeyValueStore::Open(path_);
        for (int i = 0; i < 2000; ++i) s->SetString("key" + std::to_string(i), std::string(64, char('a' + i % 26)));
    }
    ASSERT_GT(fs::file_size(path_), 4u * 4096u);
    {
        std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2 * 4096);
        std::string junk(2 * 4096, '\xA5');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    LogCapture log;
    auto s = KeyValueStore::Open(path_);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_EQ(s->Size(), 0u);
    EXPECT_EQ(FilesStartingWith("store.db.corrupt-").size(), 1u);
}

TEST_F(KeyValueStoreTest, DatabaseOfAnotherShapeIsMovedAside) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv (k TEXT); INSERT INTO kv VALUES ('x')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    LogCapture log;
    auto s = KeyValueStore::Open(path_);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_EQ(FilesStartingWith("store.db.corrupt-").size(), 1u);
    EXPECT_TRUE(s->IsPersistent());
}

// As root, permissions do not stop writes; a path under a regular file fails for everyone.
TEST_F(KeyValueStoreTest, UnopenableFolderKeepsValuesInMemory) {
    { std::ofstream(dir_ / "not-a-folder") << "x"; }
    LogCapture log;
    auto s = KeyValueStore::Open((dir_ / "not-a-folder" / "store.db").string());
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_FALSE(s->IsPersistent());
    s->SetInt("score", 12);
    s->SetString("board", "{}");
    s->Delete("board");
    EXPECT_EQ(s->GetInt("score", 0), 12);
    EXPECT_FALSE(s->Has("board"));
    EXPECT_EQ(log.Errors(), 1);
}

TEST_F(KeyValueStoreTest, ReadOnlyFolderKeepsSavedValues) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes through folder permissions";
    { KeyValueStore::Open(path_)->SetInt("best", 77); }
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(path_, fs::perms::owner_read);
    LogCapture log;
    {
        auto s = KeyValueStore::Open(path_);
        EXPECT_EQ(s->GetInt("best", 0), 77);
        s->SetInt("best", 78);
        EXPECT_EQ(s->GetInt("best", 0), 78);
        EXPECT_FALSE(s->IsPersistent());
    }
    EXPECT_GE(log.Errors(), 1);
    fs::permissions(dir_, fs::perms::owner_all);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
}

// Another writer holding the file locked makes writes fail for real: the store logs once, serves from
// memory, and once the file frees up writes everything it holds, so nothing set meanwhile is lost.
TEST_F(KeyValueStoreTest, FailedWritesLogOnceAndCatchUpLater) {
    auto s = KeyValueStore::Open(path_);
    s->SetInt("kept", 1);
    s->SetInt("dropped", 2);

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        s->SetInt("during", 3);
        s->SetString("board", "{\"blocks\":[]}");
        s->Delete("dropped");
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_FALSE(s->IsPersistent());
        EXPECT_EQ(s->GetInt("during", 0), 3);
    }
    ASSERT_EQ(sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(locker);

    s->SetInt("after", 4);
    EXPECT_TRUE(s->IsPersistent());
    s.reset();
    auto again = KeyValueStore::Open(path_);
    EXPECT_EQ(again->GetInt("kept", 0), 1);
    EXPECT_EQ(again->GetInt("during", 0), 3);
    EXPECT_EQ(again->GetString("board", ""), "{\"blocks\":[]}");
    EXPECT_FALSE(again->Has("dropped"));
    EXPECT_EQ(again->GetInt("after", 0), 4);
}

TEST_F(KeyValueStoreTest, OpenDefaultUsesTheDataFolder) {
    engine::paths::SetDataDir(dir_.string());
    KeyValueStore::OpenDefault().SetInt("x", 5);
    EXPECT_EQ(KeyValueStore::Default().Path(), path_);
    KeyValueStore::SetDefault(nullptr);
    EXPECT_EQ(KeyValueStore::Open(path_)->GetInt("x", 0), 5);
}

TEST(KeyValueStoreDefault, IsAnInMemoryStoreUntilOneIsSet) {
    KeyValueStore::SetDefault(nullptr);
    LogCapture log;
    KeyValueStore& d = KeyValueStore::Default();
    EXPECT_TRUE(d.Path().empty());
    d.SetInt("x", 1);
    EXPECT_EQ(KeyValueStore::Default().GetInt("x", 0), 1);
    EXPECT_TRUE(log.lines.empty());

    auto mine = KeyValueStore::InMemory();
    KeyValueStore* raw = mine.get();
    KeyValueStore::SetDefault(std::move(mine));
    EXPECT_EQ(&KeyValueStore::Default(), raw);
    EXPECT_FALSE(KeyValueStore::Default().Has("x"));
    KeyValueStore::SetDefault(nullptr);
}

}  // namespace
