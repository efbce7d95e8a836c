/*
 * Formats each message as one line and sends it to standard error, an optional append-mode file
 * and registered callbacks. Write and WriteQuiet share Emit and differ only in whether standard
 * error is considered. The settings sit in one State, and its mutex is held while a line goes out
 * or a setting changes, so lines from several threads do not interleave.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine::log {

namespace {
struct SinkEntry {
    int id;
    Sink sink;
    void* user;
};
struct State {
    std::mutex mutex;
    FILE* file = nullptr;
    Level consoleLevel = Level::Info;
    std::vector<SinkEntry> sinks;
    int nextSink = 1;
};
// Built on first use, so logging works even from another static object's constructor.
State& S() {
    static State s;
    return s;
}
}  // namespace

const char* LevelName(Level level) {
    switch (level) {
        case Level::Info: return "INFO";
        case Level::Warning: return "WARN";
        case Level::Error: return "ERROR";
        case Level::Important: return "IMPORTANT";
    }
    return "?";
}

namespace {
void Emit(Level level, std::string_view tag, std::string_view message, bool console) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    const char* name = LevelName(level);
    // Tags read "[Area]"; accept a bare "Area" too.
    bool bare = !tag.empty() && tag.front() != '[';
    // The views need not end in a zero byte, hence the explicit lengths.
    auto emit = [&](FILE* f) {
        if (bare)
            std::fprintf(f, "%s [%.*s] %.*s\n", name, int(tag.size()), tag.data(), int(message.size()), message.data());
        else if (tag.empty())
            std::fprintf(f, "%s %.*s\n", name, int(message.size()), message.data());
        else
            std::fprintf(f, "%s %.*s %.*s\n", name, int(tag.size()), tag.data(), int(message.size()),
                         message.data());
    };
    // Levels compare by enum order: with the console at Error (2), a Warning (1) is dropped.
    if (console && (int(level) >= int(s.consoleLevel) || level == Level::Important)) emit(stderr);
    if (s.file) {
        emit(s.file);
        // Flushed per line, so a crash of the process does not lose lines still in the buffer.
        std::fflush(s.file);
    }
    // Sinks run with the mutex held, so a sink must not call back into this log.
    for (const auto& e : s.sinks) e.sink(e.user, level, tag, message);
}
}  // namespace

void Write(Level level, std::string_view tag, std::string_view message) { Emit(level, tag, message, true); }

void WriteQuiet(Level level, std::string_view tag, std::string_view message) { Emit(level, tag, message, false); }

bool OpenFile(const std::string& path) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // The old file is closed first; if the new one fails to open, file output stops.
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void CloseFile() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

void SetConsoleLevel(Level level) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = level;
}

int AddSink(Sink sink, void* user) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Ids are not reused, so removing an old id cannot hit a newer sink.
    int id = s.nextSink++;
    s.sinks.push_back({id, sink, user});
    return id;
}

void RemoveSink(int id) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const SinkEntry& e) { return e.id == id; });
}

}  // namespace engine::log
