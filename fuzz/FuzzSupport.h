// Small helpers the fuzz targets share: a quiet console and a scratch folder for readers that take
// files rather than text.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Every input logs its complaints; on the console they would drown libFuzzer's own lines and slow it.
// Sinks and the log file still see them, so the logging paths run.
inline void QuietConsole() { engine::log::SetConsoleLevel(static_cast<engine::log::Level>(100)); }

// A folder of this process, emptied on each call; on tmpfs when there is one, for speed.
inline std::filesystem::path FreshScratch() {
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("plumdrop-fuzz-" + std::to_string(::getpid()));
    }();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Asset roots with `first` searched before the game's own assets, so a fuzzed file replaces one.
inline void AssetsWith(const std::filesystem::path& first) {
    engine::paths::SetAssetRoots({first.string(), PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
}

}  // namespace fuzz
