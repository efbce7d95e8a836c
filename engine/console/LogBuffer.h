// The console's log: a bounded buffer of typed entries (oldest dropped past the capacity) with a
// change notification.
//
// Lines written through the engine log may come from any thread and while the log's own lock is
// held, so they are parked in a small queue and moved in by Pump() on the main thread (the console
// component pumps every frame). Entries appended directly (Append) notify at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine::console {

// Numbers as the log view reads them.
enum class LogType : int32_t {
    Error = 0,
    Assert = 1,
    Warning = 2,
    Message = 3,
    Exception = 4,
    Input = 5,
    ShellMessage = 6,
};

struct LogEntry {
    LogType type = LogType::Message;
    std::string message;
    std::string stackTrace;
};

class LogBuffer {
public:
    static constexpr size_t kCapacity = 512;
    // Longer messages are cut (with a marker) so a full buffer stays small.
    static constexpr size_t kMaxMessageBytes = 2048;

    // The process-wide log every console shows.
    static LogBuffer& Shared();

    LogBuffer();
    LogBuffer(const LogBuffer&) = delete;
    LogBuffer& operator=(const LogBuffer&) = delete;

    // Main thread. Invalid UTF-8 is replaced, overlong text cut. Notifies after the entry is in.
    void Append(LogType type, std::string_view message, std::string_view stackTrace = {});
    // Any thread: queued until the next Pump.
    void Post(LogType type, std::string_view message);
    // Main thread: moves posted lines in; one notification when any arrived.
    void Pump();
    void Clear();

    size_t Size() const { return count_; }
    // i = 0 is the oldest entry.
    const LogEntry& At(size_t i) const { return ring_[(head_ + i) % kCapacity]; }
    template <class F>
    void ForEach(F&& f) const {
        for (size_t i = 0; i < count_; ++i) f(At(i));
    }
    // Total entries ever appended (tests and views can tell a change happened).
    uint64_t Serial() const { return serial_; }

    using Listener = std::function<void()>;
    int Subscribe(Listener listener);
    void Unsubscribe(int id);
    size_t ListenerCount() const;

    // Sends every engine log line here from now on (Info and Important as Message).
    void CaptureEngineLog();
    void StopCapture();

private:
    void Push(LogType type, std::string_view message, std::string_view stackTrace);
    bool MovePosted();
    void Notify();

    std::vector<LogEntry> ring_;
    size_t head_ = 0, count_ = 0;
    uint64_t serial_ = 0;

    struct Entry {
        int id;
        Listener listener;
    };
    std::deque<Entry> listeners_;  // a listener may subscribe another while it runs
    int nextId_ = 1;
    bool notifying_ = false;
    bool notifyAgain_ = false;

    std::mutex postedMutex_;
    std::vector<LogEntry> posted_;  // bounded by kCapacity
    size_t postedDropped_ = 0;
    int sinkId_ = 0;
};

// Valid UTF-8 of `text`, invalid bytes as U+FFFD, at most `maxBytes` (cut at a character edge, "…" added).
std::string SanitizeUtf8(std::string_view text, size_t maxBytes);

}  // namespace engine::console
