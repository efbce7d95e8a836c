// The player's small persistent values: int, float and string by key, kept in one SQLite file.
// Reads come from an in-memory mirror; every write is committed at once, so a crash loses nothing.
// Use from one thread (the main thread); the store holds no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class KeyValueStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    // File name of the game's store inside the data folder.
    static constexpr std::string_view kFileName = "store.db";

    // Opens or creates the store at `path`. Never fails: a damaged file is moved aside and a fresh store
    // used; a file that cannot be opened for writing leaves a store that lives in memory (what could be
    // read from the file is kept).
    static std::unique_ptr<KeyValueStore> Open(const std::string& path);
    // A store that never touches disk.
    static std::unique_ptr<KeyValueStore> InMemory();

    // The process-wide store the game uses. Until one is set, an in-memory store.
    static void SetDefault(std::unique_ptr<KeyValueStore> store);
    // Opens kFileName in the data folder as the default store (once at start-up).
    static KeyValueStore& OpenDefault();
    static KeyValueStore& Default();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // A key holding another type reads as absent for these.
    std::optional<int32_t> FindInt(std::string_view key) const;
    std::optional<float> FindFloat(std::string_view key) const;
    std::optional<std::string> FindString(std::string_view key) const;
    int32_t GetInt(std::string_view key, int32_t defaultValue) const;
    float GetFloat(std::string_view key, float defaultValue) const;
    std::string GetString(std::string_view key, std::string_view defaultValue) const;

    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool Has(std::string_view key) const;
    void Delete(std::string_view key);
    void DeleteAll();
    size_t Size() const { return values_.size(); }

    // The file behind the store; empty for an in-memory store.
    const std::string& Path() const { return path_; }
    // True while every value is on disk: false for in-memory stores and after a failed write.
    bool IsPersistent() const { return db_ != nullptr && !diskBehind_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;

    KeyValueStore() = default;
    bool OpenFile(const std::string& path);
    bool Prepare();
    bool Load(sqlite3* db, Map& out);
    void CloseDb();
    void Set(std::string_view key, Value value);
    // Each returns true when the change reached the disk (or there is no disk).
    bool WriteValue(std::string_view key, const Value& value);
    bool WriteDelete(std::string_view key);
    bool WriteDeleteAll();
    bool WriteEverything();
    bool Run(sqlite3_stmt* st);
    // Runs a write of `key`; on a full disk checkpoints the journal and tries once more.
    void Write(const std::function<bool()>& op, const char* what, std::string_view key);
    void AfterWrite(bool ok, const char* what, std::string_view key);

    Map values_;
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    // Some change since the last failure never reached the file; the next good write rewrites it all.
    bool diskBehind_ = false;
    bool loggedWriteFailure_ = false;
    // Keys whose latest change is only in memory, named if the store closes before they are written.
    std::set<std::string> unsaved_;
    int lastCode_ = 0;  // SQLite's code for the last failed step
    std::string lastError_;
};

}  // namespace engine
