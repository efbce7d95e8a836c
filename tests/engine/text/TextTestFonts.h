// Shared fixture: the game's fonts from the build's assets, or straight from the system packages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/text/TextEngine.h"

namespace textfixture {

// Sets the shared asset roots on each call because the FindAsset lookup that follows depends on
// them. A font missing there is loaded from systemPath instead, and a caller can compare the
// result with kNoFont.
inline engine::FontId LoadGameFont(engine::TextEngine& text, const std::string& file, const std::string& systemPath) {
    engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
    if (engine::paths::FindAsset("Fonts/" + file)) return text.Fonts().Load("Fonts/" + file);
    return text.Fonts().LoadFile(systemPath);
}

struct Fonts {
    engine::FontId latin, arabic, japanese, chinese, korean;
};

inline Fonts LoadAll(engine::TextEngine& text) {
    // The values fill Fonts by position and share one type, so swapping two calls would still
    // compile and give a script the wrong font.
    return {LoadGameFont(text, "NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"),
            LoadGameFont(text, "NotoNaskhArabic-Regular.ttf",
                         "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"),
            LoadGameFont(text, "Mplus1-Regular.otf", "/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf"),
            LoadGameFont(text, "DroidSansFallback.ttf",
                         "/usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf"),
            LoadGameFont(text, "UnGraphic.ttf", "/usr/share/fonts/truetype/unfonts-core/UnGraphic.ttf")};
}

// Collects log lines while alive.
class LogCapture {
public:
    struct Line {
        engine::log::Level level;
        std::string tag, message;
    };
    // Registered in the body, once id_ and lines_ both exist. The sink is handed this object's
    // address, so the object must stay in place until its destructor removes it.
    LogCapture() { id_ = engine::log::AddSink(&LogCapture::Sink, this); }
    ~LogCapture() { engine::log::RemoveSink(id_); }
    const std::vector<Line>& Lines() const { return lines_; }
    // The match is exact, brackets included: "[UI]" counts, "UI" does not.
    size_t CountTag(const std::string& tag) const {
        size_t n = 0;
        for (const auto& l : lines_) n += l.tag == tag;
        return n;
    }

private:
    static void Sink(void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
        // Both views are copied into owned strings so the lines outlive the log call.
        static_cast<LogCapture*>(user)->lines_.push_back({level, std::string(tag), std::string(message)});
    }
    int id_ = 0;
    std::vector<Line> lines_;
};

}  // namespace textfixture
