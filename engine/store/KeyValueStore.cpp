#include "engine/store/KeyValueStore.h"

#include <sqlite3.h>

#include <bit>
#include <ctime>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

constexpr std::string_view kTag = "[KeyValueStore]";

// Type tags of the `type` column. Floats are kept as their 32-bit pattern so every value (NaN, -0)
// comes back exactly; SQLite would turn a NaN REAL into NULL.
enum : int { kTypeInt = 0, kTypeFloat = 1, kTypeString = 2 };

enum class Attempt { Ok, Damaged, Unwritable };

int Primary(int code) { return code & 0xff; }

bool IsDamageCode(int code) {
    int p = Primary(code);
    return p == SQLITE_NOTADB || p == SQLITE_CORRUPT || p == SQLITE_FORMAT;
}

std::string Message(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

bool SameValue(const KeyValueStore::Value& a, const KeyValueStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (auto* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

// "store.db.corrupt-20240501-120000" (UTC); a number is added when that name is taken.
std::string AsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".corrupt-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int n = 1; fs::exists(name, ec) && n < 1000; ++n) name = base + "-" + std::to_string(n);
    return name;
}

// "file:" URI for a path, escaping what a URI would read as syntax.
std::string FileUri(const std::string& path, std::string_view query) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += char(c);
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

// The integrity check reports over several lines; the log wants one short line.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    if (s.size() > 160) s = s.substr(0, 160) + "...";
    return s;
}

struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

}  // namespace

// ---- Process-wide default ----

namespace {
std::unique_ptr<KeyValueStore>& DefaultSlot() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}
}  // namespace

void KeyValueStore::SetDefault(std::unique_ptr<KeyValueStore> store) { DefaultSlot() = std::move(store); }

KeyValueStore& KeyValueStore::OpenDefault() {
    SetDefault(Open(paths::InDataDir(kFileName)));
    return Default();
}

KeyValueStore& KeyValueStore::Default() {
    auto& slot = DefaultSlot();
    if (!slot) slot = InMemory();
    return *slot;
}

// ---- Opening ----

std::unique_ptr<KeyValueStore> KeyValueStore::InMemory() {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore());
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::string& path) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->path_ = path;
    if (!store->OpenFile(path)) store->CloseDb();
    return store;
}

KeyValueStore::~KeyValueStore() {
    if (db_ && diskBehind_) {
        std::string keys;
        for (const auto& k : unsaved_) keys += (keys.empty() ? "" : ", ") + k;
        log::Error(kTag, "store " + path_ + " closed with changes that never reached the disk, lost: " + keys);
    }
    CloseDb();
}

void KeyValueStore::CloseDb() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    sqlite3_finalize(eraseAll_);
    upsert_ = erase_ = eraseAll_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool KeyValueStore::Load(sqlite3* db, Map& out) {
    Statement st;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv", -1, &st.s, nullptr) != SQLITE_OK) return false;
    int rc;
    size_t skipped = 0;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
        std::string key(k ? k : "", size_t(sqlite3_column_bytes(st.s, 0)));
        int type = sqlite3_column_int(st.s, 1);
        int64_t raw = sqlite3_column_int64(st.s, 2);
        if (type == kTypeInt && sqlite3_column_type(st.s, 2) == SQLITE_INTEGER &&
            raw >= std::numeric_limits<int32_t>::min() && raw <= std::numeric_limits<int32_t>::max()) {
            out[std::move(key)] = int32_t(raw);
        } else if (type == kTypeFloat && sqlite3_column_type(st.s, 2) == SQLITE_INTEGER) {
            out[std::move(key)] = std::bit_cast<float>(uint32_t(raw));
        } else if (type == kTypeString && sqlite3_column_type(st.s, 2) == SQLITE_TEXT) {
            const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 2));
            out[std::move(key)] = std::string(v ? v : "", size_t(sqlite3_column_bytes(st.s, 2)));
        } else {
            ++skipped;
        }
    }
    if (skipped)
        log::Warning(kTag, std::to_string(skipped) + " unreadable value(s) in " + path_ + " ignored");
    return rc == SQLITE_DONE;
}

bool KeyValueStore::Prepare() {
    return sqlite3_prepare_v3(db_,
                              "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
                              "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                              -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db_, "DELETE FROM kv WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &erase_,
                              nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db_, "DELETE FROM kv", -1, SQLITE_PREPARE_PERSISTENT, &eraseAll_, nullptr) ==
               SQLITE_OK;
}

bool KeyValueStore::OpenFile(const std::string& path) {
    std::string why;
    // One try at the file as it is: check, read, then switch on the journal and create the table.
    auto attempt = [&]() -> Attempt {
        int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            why = Message(db_);
            return Attempt::Unwritable;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 100);
        auto fail = [&](int code) {
            why = Message(db_);
            return IsDamageCode(code) ? Attempt::Damaged : Attempt::Unwritable;
        };
        {
            Statement st;
            // The full check, not the quick one: the quick check misses keys out of order in the table,
            // where writes then go astray (a new value read back as an older one). The store is a few
            // pages, so the full check costs well under a millisecond.
            rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &st.s, nullptr);
            if (rc != SQLITE_OK) return fail(rc);
            rc = sqlite3_step(st.s);
            if (rc != SQLITE_ROW) return fail(rc);
            const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
            if (!verdict || std::string_view(verdict) != "ok") {
                why = OneLine(std::string("integrity check: ") + (verdict ? verdict : "no answer"));
                return Attempt::Damaged;
            }
        }
        // Asked of the schema SQLite itself uses: a damaged "name" in sqlite_master could hide a table
        // that CREATE TABLE IF NOT EXISTS below still finds, and the store would write what it never reads.
        const bool hasTable = sqlite3_table_column_metadata(db_, "main", "kv", nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr) == SQLITE_OK;
        if (hasTable) {
            Map loaded;
            if (!Load(db_, loaded)) {
                int code = sqlite3_extended_errcode(db_);
                why = Message(db_);
                // A table of another shape is not ours: treat the file as damaged rather than guess.
                return IsDamageCode(code) || Primary(code) == SQLITE_ERROR ? Attempt::Damaged : Attempt::Unwritable;
            }
            values_ = std::move(loaded);
        }
        // A store made just now holds nothing a power cut could cost: it is set up without waiting for
        // the disk (seven syncs, ~15 ms here); a file left half made fails the check above next time.
        if (!hasTable) sqlite3_exec(db_, "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
        const char* setup =
            "PRAGMA journal_mode = WAL;"
            "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)"
            " WITHOUT ROWID;";
        rc = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        // Keep the journal small: left to SQLite's default it grows to 4 MB between checkpoints, which
        // alone fills a small disk. Every 32 pages (128 KB) it is folded back and cut down to that size.
        sqlite3_exec(db_, "PRAGMA wal_autocheckpoint = 32; PRAGMA journal_size_limit = 131072;", nullptr, nullptr,
                     nullptr);
        bool wal = false;
        {
            // journal_mode answers with the mode in force; a folder that refuses the WAL files stays behind.
            Statement st;
            if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &st.s, nullptr) == SQLITE_OK &&
                sqlite3_step(st.s) == SQLITE_ROW) {
                const char* mode = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
                wal = mode && std::string_view(mode) == "wal";
                if (!wal)
                    log::Warning(kTag, std::string("journal mode is ") + (mode ? mode : "?") + ", not wal, for " + path);
            }
        }
        // In WAL, NORMAL syncs only at checkpoints: a killed game loses nothing, a power cut may lose the
        // last commits but never corrupts the file. A rollback journal needs FULL for the same promise.
        rc = sqlite3_exec(db_, wal ? "PRAGMA synchronous = NORMAL;" : "PRAGMA synchronous = FULL;", nullptr, nullptr,
                          nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        if (!Prepare()) return fail(sqlite3_extended_errcode(db_));
        return Attempt::Ok;
    };

    // An empty file is no store: opening it would silently start afresh, so keep it aside as damaged.
    std::error_code sizeEc;
    Attempt a;
    if (fs::is_regular_file(path, sizeEc) && fs::file_size(path, sizeEc) == 0 && !sizeEc) {
        why = "empty file";
        a = Attempt::Damaged;
    } else {
        a = attempt();
    }
    if (a == Attempt::Damaged) {
        CloseDb();
        values_.clear();
        std::string aside = AsideName(path);
        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec) {
            log::Error(kTag, "damaged store " + path + " (" + why + ") cannot be moved aside (" + ec.message() +
                                 "); values are kept in memory only");
            return false;
        }
        // The journal belongs to the damaged file: keep it beside it; the shared-memory index is rebuilt.
        fs::rename(path + "-wal", aside + "-wal", ec);
        fs::remove(path + "-shm", ec);
        log::Error(kTag, "damaged store " + path + " (" + why + ") moved to " + aside + "; starting empty");
        a = attempt();
    }
    if (a == Attempt::Ok) return true;

    if (a == Attempt::Unwritable) {
        log::Error(kTag, "cannot write store " + path + " (" + why + "); values are kept in memory only");
        CloseDb();
        // Keep what the file holds, so nothing saved is lost from this run's view.
        std::error_code ec;
        if (values_.empty() && fs::is_regular_file(path, ec)) {
            for (const char* query : {"mode=ro", "immutable=1"}) {
                sqlite3* ro = nullptr;
                std::string uri = FileUri(path, query);
                Map loaded;
                bool ok = sqlite3_open_v2(uri.c_str(), &ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
                              SQLITE_OK &&
                          Load(ro, loaded);
                sqlite3_close(ro);
                if (ok) {
                    values_ = std::move(loaded);
                    break;
                }
            }
        }
    } else {
        log::Error(kTag, "store " + path + " is still unreadable after a fresh start (" + why +
                             "); values are kept in memory only");
        values_.clear();
    }
    return false;
}

// ---- Reads ----

std::optional<int32_t> KeyValueStore::FindInt(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<float> KeyValueStore::FindFloat(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<std::string> KeyValueStore::FindString(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::nullopt;
}

int32_t KeyValueStore::GetInt(std::string_view key, int32_t defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
    return defaultValue;
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (auto* v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(defaultValue);
}

bool KeyValueStore::Has(std::string_view key) const { return values_.find(key) != values_.end(); }

// ---- Writes ----

void KeyValueStore::SetInt(std::string_view key, int32_t value) { Set(key, value); }
void KeyValueStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void KeyValueStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void KeyValueStore::Set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (SameValue(it->second, value) && !diskBehind_) return;
        it->second = std::move(value);
    } else {
        it = values_.emplace(std::string(key), std::move(value)).first;
    }
    if (!db_) return;
    const Value& stored = it->second;
    Write([&] { return diskBehind_ ? WriteEverything() : WriteValue(key, stored); }, "write", key);
}

void KeyValueStore::Delete(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    if (!db_) return;
    Write([&] { return diskBehind_ ? WriteEverything() : WriteDelete(key); }, "delete", key);
}

void KeyValueStore::DeleteAll() {
    values_.clear();
    if (!db_) return;
    Write([&] { return diskBehind_ ? WriteEverything() : WriteDeleteAll(); }, "delete all", "every key");
}

// A full disk is often the journal's own doing: on a small filesystem the WAL grows between checkpoints
// until it fills the disk. Fold it back into the database, which frees its space, and try once more.
void KeyValueStore::Write(const std::function<bool()>& op, const char* what, std::string_view key) {
    bool ok = op();
    if (!ok && Primary(lastCode_) == SQLITE_FULL) {
        lastError_.clear();
        const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            log::Info(kTag, "store " + path_ + " was full; journal checkpointed, " + what + " of " + std::string(key) +
                                " tried again");
            ok = op();
        }
    }
    AfterWrite(ok, what, key);
}

void KeyValueStore::AfterWrite(bool ok, const char* what, std::string_view key) {
    lastCode_ = SQLITE_OK;
    if (ok) {
        if (diskBehind_) log::Info(kTag, "store " + path_ + " is written again");
        diskBehind_ = false;
        loggedWriteFailure_ = false;
        unsaved_.clear();
        lastError_.clear();
        return;
    }
    diskBehind_ = true;
    unsaved_.insert(std::string(key));
    if (!loggedWriteFailure_) {
        loggedWriteFailure_ = true;
        log::Error(kTag, std::string("cannot ") + what + " " + std::string(key) + " in store " + path_ + " (" +
                             (lastError_.empty() ? Message(db_) : lastError_) +
                             "); values are kept in memory until it can be written");
    }
    lastError_.clear();
}

namespace {
bool BindKey(sqlite3_stmt* st, std::string_view key) {
    return sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC) == SQLITE_OK;
}

}  // namespace

bool KeyValueStore::Run(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) lastCode_ = sqlite3_extended_errcode(db_);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
}

bool KeyValueStore::WriteValue(std::string_view key, const Value& value) {
    if (!BindKey(upsert_, key)) return false;
    bool bound = false;
    if (auto* i = std::get_if<int32_t>(&value)) {
        bound = sqlite3_bind_int(upsert_, 2, kTypeInt) == SQLITE_OK && sqlite3_bind_int64(upsert_, 3, *i) == SQLITE_OK;
    } else if (auto* f = std::get_if<float>(&value)) {
        bound = sqlite3_bind_int(upsert_, 2, kTypeFloat) == SQLITE_OK &&
                sqlite3_bind_int64(upsert_, 3, std::bit_cast<uint32_t>(*f)) == SQLITE_OK;
    } else {
        const std::string& s = std::get<std::string>(value);
        bound = sqlite3_bind_int(upsert_, 2, kTypeString) == SQLITE_OK &&
                sqlite3_bind_text(upsert_, 3, s.data(), int(s.size()), SQLITE_STATIC) == SQLITE_OK;
    }
    if (!bound) {
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        return false;
    }
    return Run(upsert_);
}

bool KeyValueStore::WriteDelete(std::string_view key) { return BindKey(erase_, key) && Run(erase_); }

bool KeyValueStore::WriteDeleteAll() { return Run(eraseAll_); }

// After a failed write the file no longer matches memory: replace its contents in one transaction.
bool KeyValueStore::WriteEverything() {
    lastError_.clear();
    lastCode_ = SQLITE_OK;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        lastCode_ = sqlite3_extended_errcode(db_);
        return false;
    }
    bool ok = WriteDeleteAll();
    for (auto it = values_.begin(); ok && it != values_.end(); ++it) ok = WriteValue(it->first, it->second);
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    if (!lastCode_) lastCode_ = sqlite3_extended_errcode(db_);
    lastError_ = Message(db_);  // before the rollback replaces it
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace engine
