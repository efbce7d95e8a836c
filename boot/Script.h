// Scripted input for headless and recorded runs: pointer and key events at given frames.
//
//   # comment
//   seed <n>                   the random source's seed        (header lines, before the events;
//   frame-time <seconds>       fixed simulated time per frame   a recording writes them, and a
//   screen <w> <h>             input screen size in pixels      replay runs with them)
//   ads <mode>                 normal, instant or off
//   <frame> press <x> <y> [pointer]    pointer down at pixel (x, y); pointer id 0 unless given
//   <frame> drag <x> <y> [pointer]     pointer moves while held
//   <frame> release <x> <y> [pointer]  pointer up
//   <frame> tap <x> <y> [pointer]      press and release in the same frame
//   <frame> back               the back key (Escape)
//   <frame> type <text>        text typed into the focused text field (the rest of the line;
//                              %XX is the byte XX, for '%', '#' and spaces at either end)
//   <frame> key enter|backspace|escape   a key of the focused text field
//   <frame> pause | resume     the application loses or regains the foreground
//   <frame> screenshot <file>  PNG of that frame (needs a window; offscreen without a display)
//   <frame> quit               stop after that frame
// Frames count from 1, the first frame of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class Input;
}

namespace boot {

struct ScriptEvent {
    enum class Kind { Press, Drag, Release, Tap, Back, Pause, Resume, Screenshot, Quit, Type, Key };
    int frame = 0;
    Kind kind = Kind::Tap;
    engine::Vec2 position;
    int pointerId = 0;
    std::string file;  // screenshot file, typed text, or key name
};

// What a recording says about the run it came from; absent lines leave the run's own options.
struct ScriptHeader {
    std::optional<uint64_t> seed;
    std::optional<float> frameTime;
    std::optional<engine::Vec2> screen;
    std::optional<std::string> ads;
};

class Script {
public:
    // Lines that do not parse are logged with their number and skipped; nothing when unreadable.
    static std::optional<Script> Parse(const std::string& text, const std::string& name);
    static std::optional<Script> Load(const std::string& path);

    // One line of the format (no newline); positions are written so they read back to the same float.
    static std::string Format(const ScriptEvent& event);
    static std::string Format(const ScriptHeader& header);

    // Queues the input events of `frame`; returns its screenshot paths, pause changes and whether
    // to quit after it.
    struct FrameActions {
        std::vector<std::string> screenshots;
        std::optional<bool> paused;  // the last pause or resume of the frame
        bool quit = false;
    };
    FrameActions Apply(int frame, engine::Input& input);
    const std::vector<ScriptEvent>& Events() const { return events_; }
    const ScriptHeader& Header() const { return header_; }
    int LastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    ScriptHeader header_;
    std::vector<ScriptEvent> events_;  // sorted by frame, file order kept within a frame
    size_t next_ = 0;
};

}  // namespace boot
