// Shared by the scene tests: asset roots (test data first), a log capture, and a fresh material library.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/MaterialLibrary.h"

namespace engine::test {

struct LogLine {
    log::Level level;
    std::string tag, message;
};

// Collects every log line written while it lives.
class LogCapture {
public:
    LogCapture() : id_(log::AddSink(&LogCapture::Sink, this)) {}
    ~LogCapture() { log::RemoveSink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int Count(const std::string& tag, const std::string& fragment = "") const {
        int n = 0;
        for (const LogLine& l : lines_)
            if (l.tag == tag && l.message.find(fragment) != std::string::npos) ++n;
        return n;
    }
    const std::vector<LogLine>& Lines() const { return lines_; }

private:
    static void Sink(void* user, log::Level level, std::string_view tag, std::string_view message) {
        static_cast<LogCapture*>(user)->lines_.push_back({level, std::string(tag), std::string(message)});
    }
    int id_;
    std::vector<LogLine> lines_;
};

inline void UseTestAssets() {
    paths::SetAssetRoots({PD_TEST_DATA_DIR, PD_ASSETS_DIR, PD_GEN_ASSETS_DIR});
    MaterialLibrary::Shared().Clear();
}

inline bool EmojiAtlasBuilt() { return paths::FindAsset("Emoji/emoji_atlas.json").has_value(); }

}  // namespace engine::test
