// Scripted input for headless and recorded runs: pointer and key events at given frames.
//
//   # comment
//   <frame> press <x> <y>      pointer down at pixel (x, y)
//   <frame> drag <x> <y>       pointer moves while held
//   <frame> release <x> <y>    pointer up
//   <frame> tap <x> <y>        press and release in the same frame
//   <frame> back               the back key (Escape)
//   <frame> type <text>        text typed into the focused text field (the rest of the line)
//   <frame> key enter|backspace|escape   a key of the focused text field
//   <frame> screenshot <file>  PNG of that frame (needs a window; offscreen without a display)
//   <frame> quit               stop after that frame
// Frames count from 1, the first frame of the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class Input;
}

namespace boot {

struct ScriptEvent {
    enum class Kind { Press, Drag, Release, Tap, Back, Screenshot, Quit, Type, Key };
    int frame = 0;
    Kind kind = Kind::Tap;
    engine::Vec2 position;
    std::string file;  // screenshot file, typed text, or key name
};

class Script {
public:
    // Lines that do not parse are logged with their number and skipped; nothing when unreadable.
    static std::optional<Script> Parse(const std::string& text, const std::string& name);
    static std::optional<Script> Load(const std::string& path);

    // Queues the input events of `frame`; returns its screenshot paths and whether to quit after it.
    struct FrameActions {
        std::vector<std::string> screenshots;
        bool quit = false;
    };
    FrameActions Apply(int frame, engine::Input& input);
    const std::vector<ScriptEvent>& Events() const { return events_; }
    int LastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    std::vector<ScriptEvent> events_;  // sorted by frame, file order kept within a frame
    size_t next_ = 0;
};

}  // namespace boot
