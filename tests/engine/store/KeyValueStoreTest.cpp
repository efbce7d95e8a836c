/*
 * Checks that a key-value store backed by an SQLite file keeps what it is given through reopening,
 * damage, read-only folders, locks and full disks. Many tests write through one store, close it
 * and open the same path again, so that the values have to come from the file. The failure tests
 * cause a real fault and then look at whether values are still served, whether IsPersistent admits
 * the trouble and how many errors were logged. Where lower rights or a private mount are needed,
 * the work happens in a forked child that reports through its exit status, so the test process
 * itself stays unchanged.
 */
#include "engine/store/KeyValueStore.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "tests/support/TempPath.h"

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
        // The lambda captures nothing and reaches the object through `user`. The registered
        // address is this object's own, so a capture must not be copied or moved: the copy's
        // destructor would remove the sink that the original still needs.
        id = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
                static_cast<LogCapture*>(user)->lines.push_back({level, std::string(tag), std::string(message)});
            },
            this);
    }
    ~LogCapture() { engine::log::RemoveSink(id); }
    // Lines of other levels are left out, so a test that expects one error still allows notices
    // beside it.
    int Errors() const {
        int n = 0;
        for (const auto& l : lines) n += l.level == engine::log::Level::Error;
        return n;
    }
};

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = pd::test::TestTempPath("kvstore-test");
        // An earlier run that died may have left files behind, and a test must start with no
        // store.db.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "store.db").string();
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }
    // Searching backwards from position 0 can match only at the start of the name. The prefix
    // "store.db" therefore also finds journal files and copies that were moved aside.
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
        // The inner block closes this store, so the reads after it come from the file and not from
        // memory.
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
        // The explicit length, 8 + 1 + 3 = 12, keeps the nul inside the key. A plain literal would
        // end there and test only "key with".
        s->SetString(std::string("key with\0nul", 12), "v");
    }
    auto s = KeyValueStore::Open(path_);
    EXPECT_EQ(s->FindInt("int.max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s->FindInt("int.min"), std::numeric_limits<int32_t>::min());
    // A whole float stays a float, not an int.
    EXPECT_EQ(s->FindFloat("float.whole"), 3.0f);
    EXPECT_FALSE(s->FindInt("float.whole"));
    EXPECT_EQ(s->FindFloat("float.tiny"), 1e-38f);
    // -0.0 compares equal to 0.0, so only the sign bit shows that it survived. NaN is not even
    // equal to itself, hence isnan on the next line.
    EXPECT_TRUE(std::signbit(*s->FindFloat("float.negzero")));
    EXPECT_TRUE(std::isnan(*s->FindFloat("float.nan")));
    EXPECT_EQ(s->FindString("text"), std::string("emoji \xF0\x9F\x8D\x91 and a \0 byte"));
    EXPECT_EQ(s->FindString("empty"), "");
    EXPECT_EQ(s->GetString(std::string("key with\0nul", 12), "-"), "v");
    // Two ints, four floats and three strings make 9. A key cut short or merged with another would
    // change the count or the reads above.
    EXPECT_EQ(s->Size(), 9u);
}

TEST_F(KeyValueStoreTest, ReadOfOtherTypeOrMissingKeyGivesDefault) {
    auto s = KeyValueStore::Open(path_);
    s->SetString("name", "plum");
    s->SetInt("count", 2);
    // The default is -7 and not 0, so that text turned into a number, which could give 0, cannot
    // pass for the default.
    EXPECT_EQ(s->GetInt("name", -7), -7);
    // The stored int 2 is not converted to 2.0: the type asked for has to match the type written.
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
        // Replaces the value together with its type, so after reopening the key must not be found
        // as an int as well.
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
        // Deleting an absent key is allowed and changes nothing: the reopened store still holds
        // the two others.
        s->Delete("never-there");
        EXPECT_FALSE(s->Has("b"));
    }
    {
        auto s = KeyValueStore::Open(path_);
        EXPECT_EQ(s->Size(), 2u);
        EXPECT_FALSE(s->Has("b"));
        s->DeleteAll();
        EXPECT_EQ(s->Size(), 0u);
        // The store must stay usable after DeleteAll. On reopening, a size of 1 shows that this
        // write was kept and the deleted rows did not come back.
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
    // A read-only open cannot create the file, so it succeeds only if the store has already made
    // one.
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT value FROM kv WHERE key = 'best'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 4096);
    // Finalized before the close, because sqlite3_close refuses with SQLITE_BUSY while a statement
    // is still open.
    sqlite3_finalize(st);
    sqlite3_close(other);
}

TEST_F(KeyValueStoreTest, DamagedFileIsMovedAsideAndAFreshStoreUsed) {
    // Pairs a case name with the whole content of the file. The half header is SQLite's 16-byte
    // opening string, its final nul included, followed by 100 junk bytes, so looking at the
    // opening string alone would not reveal the damage.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", std::string(4096, 'x')},
        {"half a header", std::string("SQLite format 3\0", 16) + std::string(100, '\x7f')},
        {"empty file", ""},
        // Passes SQLite's quick check, but its keys are out of order: writes would go astray.
        {"keys out of order", [] {
             std::ifstream in(fs::path(PD_ASSETS_DIR).parent_path() / "fuzz/corpus/store_file/keys_out_of_order.db",
                              std::ios::binary);
             return std::string((std::istreambuf_iterator<char>(in)), {});
         }()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Removes the previous case's store, journal and moved-aside copies, so that a copy found
        // below belongs to this case. The names were gathered into a vector first, so deleting
        // does not disturb a running directory scan.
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
            // The end of the moved file's name is not assumed here, so files are found by prefix
            // and compared by content. One exact match is enough.
            kept = kept || got == bytes;
        }
        EXPECT_TRUE(kept);
        s->SetInt("fresh", 1);
        s.reset();
        EXPECT_EQ(KeyValueStore::Open(path_)->GetInt("fresh", 0), 1);
    }
}

// A real database whose inner pages were overwritten fails the integrity check.
TEST_F(KeyValueStoreTest, DatabaseWithDamagedPagesIsMovedAside) {
    {
        auto s = KeyValueStore::Open(path_);
        // 2000 values of 64 bytes are 128,000 bytes, far more than the four pages of 4096 bytes
        // that the next check asks for.
        for (int i = 0; i < 2000; ++i) s->SetString("key" + std::to_string(i), std::string(64, char('a' + i % 26)));
    }
    // The junk below ends at byte 16,384. The file must be longer than that, so the damage lands
    // inside it and does not extend it.
    ASSERT_GT(fs::file_size(path_), 4u * 4096u);
    {
        // Opening for both input and output keeps the existing content; output alone would empty
        // the file.
        std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
        // With 4096-byte pages, offset 8192 is the start of the third page, and the junk covers
        // the third and fourth. The first page stays whole, so the file still looks like a
        // database when opened.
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
    // A sound SQLite file with a table of the expected name but a column `k` where the store uses
    // `key` and `value`. Only a check of the table's shape can turn it down.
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
    // Deletes work in memory too. After two more writes and this delete the error count is still
    // 1, so the failure is reported once and not per call.
    s->Delete("board");
    EXPECT_EQ(s->GetInt("score", 0), 12);
    EXPECT_FALSE(s->Has("board"));
    EXPECT_EQ(log.Errors(), 1);
}

// The checks run in a child process: as root (CI) the child first becomes an unprivileged user that
// owns the files, since root writes through folder permissions.
TEST_F(KeyValueStoreTest, ReadOnlyFolderKeepsSavedValues) {
    { KeyValueStore::Open(path_)->SetInt("best", 77); }
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    // Gives the files and the folder to one user. It is called again with 0 once the child has
    // finished, to hand them back to root.
    auto own = [&](uid_t uid) {
        for (const auto& e : fs::directory_iterator(dir_)) ASSERT_EQ(::chown(e.path().c_str(), uid, uid), 0);
        ASSERT_EQ(::chown(dir_.c_str(), uid, uid), 0);
    };
    if (root) own(kNobody);
    // Read and execute on the folder let its files be found and opened, but none can be created
    // there, which rules out new journal files. The store file itself is made read-only next.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(path_, fs::perms::owner_read);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
        // Failed checks set separate bits, so one exit status can report several: 5 means that the
        // saved value was lost and that the store claimed to persist.
        int failed = 0;
        LogCapture log;
        {
            // The block closes the store before the child leaves, since _exit runs no destructors.
            auto s = KeyValueStore::Open(path_);
            if (s->GetInt("best", 0) != 77) failed |= 1;
            s->SetInt("best", 78);
            if (s->GetInt("best", 0) != 78) failed |= 2;
            if (s->IsPersistent()) failed |= 4;
        }
        if (log.Errors() < 1) failed |= 8;
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Rights are put back before the exit status is judged, so TearDown can delete the folder even
    // when a check below fails.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    if (root) own(0);
    // A child ended by a signal has no exit status, so this has to hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    // 1: saved value lost, 2: the new value not kept in memory, 4: claims to persist, 8: nothing logged,
    // 100: could not drop privileges.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(KeyValueStore::Open(path_)->GetInt("best", 0), 77) << "the read-only file was not written";
}

// Another writer holding the file locked makes writes fail for real: the store logs once, serves from
// memory, and once the file frees up writes everything it holds, so nothing set meanwhile is lost.
TEST_F(KeyValueStoreTest, FailedWritesLogOnceAndCatchUpLater) {
    auto s = KeyValueStore::Open(path_);
    s->SetInt("kept", 1);
    s->SetInt("dropped", 2);

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &locker), SQLITE_OK);
    // EXCLUSIVE takes the write lock right away, not at the first write, so the store's next
    // commit finds the file busy.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        s->SetInt("during", 3);
        s->SetString("board", "{\"blocks\":[]}");
        // The delete fails on disk as well and has to be remembered. If only live values were
        // written later, this row would be back after reopening.
        s->Delete("dropped");
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_FALSE(s->IsPersistent());
        EXPECT_EQ(s->GetInt("during", 0), 3);
    }
    ASSERT_EQ(sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(locker);

    // An ordinary write after the lock is gone is what sets off the catching up; no separate call
    // asks for it.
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
    // The folder has to be set before OpenDefault, which builds its path from it. The expected
    // result is store.db in that folder, the same as path_.
    engine::paths::SetDataDir(dir_.string());
    KeyValueStore::OpenDefault().SetInt("x", 5);
    EXPECT_EQ(KeyValueStore::Default().Path(), path_);
    // The default store is shared by the whole process and would otherwise outlast this test and
    // its folder.
    KeyValueStore::SetDefault(nullptr);
    EXPECT_EQ(KeyValueStore::Open(path_)->GetInt("x", 0), 5);
}

TEST(KeyValueStoreDefault, IsAnInMemoryStoreUntilOneIsSet) {
    // An earlier test may have set a default, so it is dropped to get the starting state.
    KeyValueStore::SetDefault(nullptr);
    LogCapture log;
    KeyValueStore& d = KeyValueStore::Default();
    EXPECT_TRUE(d.Path().empty());
    d.SetInt("x", 1);
    // A second call has to return the same store; a new one per call would have lost x.
    EXPECT_EQ(KeyValueStore::Default().GetInt("x", 0), 1);
    EXPECT_TRUE(log.lines.empty());

    auto mine = KeyValueStore::InMemory();
    // The address is taken before the move, which leaves `mine` null.
    KeyValueStore* raw = mine.get();
    KeyValueStore::SetDefault(std::move(mine));
    EXPECT_EQ(&KeyValueStore::Default(), raw);
    // x was written to the earlier default, and a new default does not take over its values.
    EXPECT_FALSE(KeyValueStore::Default().Has("x"));
    KeyValueStore::SetDefault(nullptr);
}

// Runs `body` in a child process on a private 256 KB filesystem mounted at `dir`; the mount goes with
// the child. Needs root or unprivileged user namespaces; skips when neither is there.
void OnTinyDisk(const fs::path& dir, const std::function<void(const fs::path&)>& body) {
    const fs::path disk = dir / "tiny";
    fs::create_directories(disk);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The ids are read before unshare, because in a new user namespace without a map the
        // process no longer sees its real ones.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        bool mounted = false;
        // A mount namespace alone needs root. If that fails, a user namespace is added, in which
        // an ordinary user gains the right to mount.
        for (int flags : {CLONE_NEWNS, CLONE_NEWUSER | CLONE_NEWNS}) {
            if (::unshare(flags) != 0) continue;
            if (flags & CLONE_NEWUSER) {
                // The kernel lets an unprivileged process write gid_map only after setgroups is
                // denied, so this comes first. A map line reads inside id, outside id, count: "0
                // 1000 1" makes user 1000 root inside the namespace. The temporary streams close
                // at the end of their statements, which is when the text is written.
                std::ofstream("/proc/self/setgroups") << "deny";
                std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
                std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
            }
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
            // Mounted only after the tree was made private, so that the mount does not spread to
            // the parent's namespace.
            if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") == 0) {
                mounted = true;
                break;
            }
        }
        // 77 tells the parent that no disk could be mounted, which it turns into a skip. Failed
        // checks exit with 1, so the two cannot be confused.
        if (!mounted) ::_exit(77);
        // Failures inside the body are recorded only in the child's copy of the test state, so the
        // exit code has to carry the result to the parent.
        body(disk);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the tiny-disk run died";
    // The skip returns from this function only, so a caller should have nothing left to do after
    // calling it.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a small filesystem here (no root, no user namespaces)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the failures above, from the tiny-disk run";
}

// Fills the filesystem holding `dir` to the last byte.
void FillDisk(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    const std::string chunk(4096, 'f');
    // The flush is part of the condition because a buffered write can succeed before any space is
    // taken. The loop ends at the first chunk that does not fit.
    while (out.write(chunk.data(), std::streamsize(chunk.size())) && out.flush()) {}
    out.close();
    // A new stream is needed because the first one is in a failed state. Appending single bytes
    // then uses up what was too small for a chunk.
    std::ofstream tail(file, std::ios::binary | std::ios::app);
    while (tail.put('f') && tail.flush()) {}
}

// On a small disk the journal alone fills it long before SQLite's own checkpoint (4 MB): every best
// score and board must still reach the file.
TEST_F(KeyValueStoreTest, TinyDiskKeepsEveryWrite) {
    OnTinyDisk(dir_, [](const fs::path& disk) {
        const std::string path = (disk / "store.db").string();
        LogCapture log;
        std::string board;
        {
            auto s = KeyValueStore::Open(path);
            ASSERT_TRUE(s->IsPersistent());
            // Boards of 6000 to 6600 bytes written 400 times are about 2.5 MB on a 256 KB disk, so
            // the journal's space has to be reused over and over.
            for (int i = 1; i <= 400; ++i) {
                board = "{\"levelID\":0,\"score\":" + std::to_string(i) + ",\"listsBlocks\":[" +
                        std::string(6000 + i % 7 * 100, 'b') + "]}";
                s->SetString("OFFLINE_LEVEL_SAVE", board);
                s->SetInt("BESTSCORE", i);
                // Stops at the first write that stays in memory, which gives the round at which
                // space ran out.
                ASSERT_TRUE(s->IsPersistent()) << "write " << i << " stayed in memory";
            }
        }
        // Checked after the store has closed, so an error logged while closing counts too.
        EXPECT_EQ(log.Errors(), 0);
        auto again = KeyValueStore::Open(path);
        EXPECT_EQ(again->GetInt("BESTSCORE", 0), 400);
        EXPECT_EQ(again->GetString("OFFLINE_LEVEL_SAVE", ""), board);
    });
}

// A journal that could not be folded back while another reader held it, then a full disk: the write
// that fails checkpoints the journal, which frees its space, and goes through on the second try.
TEST_F(KeyValueStoreTest, WriteOnAFullDiskCheckpointsTheJournalAndRetries) {
    OnTinyDisk(dir_, [](const fs::path& disk) {
        const std::string path = (disk / "store.db").string();
        auto s = KeyValueStore::Open(path);
        auto board = [](int i) { return std::string(6000, char('a' + i % 26)); };
        s->SetString("OFFLINE_LEVEL_SAVE", board(0));
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
        // The checkpoint empties the journal first. BEGIN alone takes no lock; the SELECT starts
        // the read, which then holds its view of the file until COMMIT and keeps the journal from
        // starting over.
        ASSERT_EQ(sqlite3_exec(reader, "PRAGMA wal_checkpoint(TRUNCATE); BEGIN; SELECT count(*) FROM kv;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        // Twelve boards of 6000 bytes are 72,000 bytes, so a journal that cannot start over must
        // pass the 65,536 checked below.
        for (int i = 1; i <= 12; ++i) s->SetString("OFFLINE_LEVEL_SAVE", board(i));
        ASSERT_TRUE(s->IsPersistent());
        ASSERT_GT(fs::file_size(path + "-wal"), 64u * 1024u);
        // The reader has to let go before the failing write, or the journal could not be emptied
        // to free its space.
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        FillDisk(disk / "filler");

        LogCapture log;
        s->SetInt("BESTSCORE", 512);
        s->SetString("OFFLINE_LEVEL_SAVE", board(13));
        EXPECT_TRUE(s->IsPersistent());
        EXPECT_EQ(log.Errors(), 0);
        bool checkpointed = false;
        // The stored values would be just as right if the disk still had room, so the log line is
        // what shows that the retry really took place.
        for (const auto& l : log.lines) checkpointed = checkpointed || l.message.find("checkpointed") != std::string::npos;
        EXPECT_TRUE(checkpointed);
        s.reset();
        auto again = KeyValueStore::Open(path);
        EXPECT_EQ(again->GetInt("BESTSCORE", 0), 512);
        EXPECT_EQ(again->GetString("OFFLINE_LEVEL_SAVE", ""), board(13));
    });
}

// A disk that is full of other files: the store says which value it could not keep, catches up when
// space comes back, and names what is lost if it closes first.
TEST_F(KeyValueStoreTest, FullDiskNamesWhatCouldNotBeKept) {
    OnTinyDisk(dir_, [](const fs::path& disk) {
        const std::string path = (disk / "store.db").string();
        auto s = KeyValueStore::Open(path);
        s->SetInt("BESTSCORE", 10);
        FillDisk(disk / "filler");
        {
            LogCapture log;
            // This large write is the first to fail, so the one error has to name its key. The
            // small write after it adds no second error.
            s->SetString("OFFLINE_LEVEL_SAVE", std::string(20000, 'b'));
            s->SetInt("BESTSCORE", 20);
            EXPECT_FALSE(s->IsPersistent());
            ASSERT_EQ(log.Errors(), 1);
            for (const auto& l : log.lines) {
                if (l.level != engine::log::Level::Error) continue;
                EXPECT_NE(l.message.find("OFFLINE_LEVEL_SAVE"), std::string::npos) << l.message;
            }
        }
        fs::remove(disk / "filler");
        // Freeing space does not call into the store, so this write, under a third key, gives it
        // the chance to catch up with the two values it was holding.
        s->SetInt("SAVE_BOMB_NUMBER", 4);
        EXPECT_TRUE(s->IsPersistent());
        // Read through a second store while the first is still open, so 20 must already be
        // committed to the file.
        EXPECT_EQ(KeyValueStore::Open(path)->GetInt("BESTSCORE", 0), 20);

        FillDisk(disk / "filler");
        LogCapture log;
        s->SetInt("BESTSCORE", 30);
        // Closes while the disk is still full, when 30 exists only in memory. The last log line
        // has to name the key as lost, and the file keeps 20.
        s.reset();
        ASSERT_FALSE(log.lines.empty());
        EXPECT_NE(log.lines.back().message.find("lost: BESTSCORE"), std::string::npos) << log.lines.back().message;
        // Removed before reopening, since opening the store may itself need room for journal
        // files.
        fs::remove(disk / "filler");
        EXPECT_EQ(KeyValueStore::Open(path)->GetInt("BESTSCORE", 0), 20);
    });
}

}  // namespace
