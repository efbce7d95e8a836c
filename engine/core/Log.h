// One log for the whole process: standard error plus, once opened, a file in the data folder.
#pragma once

#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Info, Warning, Error, Important };

// Writes "LEVEL [tag] message" (tag may be empty). Safe to call from any thread.
void Write(Level level, std::string_view tag, std::string_view message);

inline void Info(std::string_view tag, std::string_view msg) { Write(Level::Info, tag, msg); }
inline void Warning(std::string_view tag, std::string_view msg) { Write(Level::Warning, tag, msg); }
inline void Error(std::string_view tag, std::string_view msg) { Write(Level::Error, tag, msg); }
inline void Important(std::string_view tag, std::string_view msg) { Write(Level::Important, tag, msg); }

// The file and the observers only, not standard error: details a player need not read.
void WriteQuiet(Level level, std::string_view tag, std::string_view message);

// Also append every line to this file (created if missing). Returns false when it cannot be opened.
bool OpenFile(const std::string& path);
void CloseFile();

// Lines below this level are dropped from standard error (the file keeps everything).
void SetConsoleLevel(Level level);

// Observers see every line; a test uses this to assert what was logged.
using Sink = void (*)(void* user, Level level, std::string_view tag, std::string_view message);
int AddSink(Sink sink, void* user);
void RemoveSink(int id);

const char* LevelName(Level level);

}  // namespace engine::log
