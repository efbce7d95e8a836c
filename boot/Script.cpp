/*
 * Converts between script text and timed events, and plays the events back. Load reads a file and
 * passes it to Parse, which skips bad lines with a warning and sorts the rest by frame; Apply then
 * walks the events once, from the cursor next_, as the frames advance. Input goes straight into
 * the engine's queues, while pauses, screenshots and quitting are returned for the caller to carry
 * out. The Format methods write the same syntax, with numbers and typed text encoded so that Parse
 * gets the same values back.
 */
#include "boot/Script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <functional>
#include <sstream>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/ui/UIEventSystem.h"

namespace boot {

using engine::Vec2;

namespace {

// Typed text in a line: %XX for '%', '#', control characters and spaces at either end (the reader
// trims those), so any text reads back.
std::string EscapeText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so the bytes of multi-byte UTF-8 characters lie above the control range and
        // pass through unchanged.
        const unsigned char c = text[i];
        const bool edge = i == 0 || i + 1 == text.size();
        // " a#b" becomes "%20a%23b". The "#" has to go because Parse cuts comments before it looks
        // at the action, and "%" so that a typed "%41" does not come back as "A".
        if (c == '%' || c == '#' || c < ' ' || c == 0x7f || (c == ' ' && edge)) {
            // Exactly a percent sign, two hex digits and the terminating null.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string UnescapeText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        int hex = 0;
        // Both characters are tested because from_chars alone would accept "4g" after one digit,
        // or a minus sign. Anything that is not a full escape, such as a "%4" at the end, stays as
        // written.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit((unsigned char)text[i + 1]) &&
            std::isxdigit((unsigned char)text[i + 2]) &&
            std::from_chars(text.data() + i + 1, text.data() + i + 3, hex, 16).ec == std::errc()) {
            out += char(hex);
            // Skips the two digits; the loop's own step skips the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Number(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back to v
    // to_chars writes no terminating null, so the length comes from the end pointer.
    return std::string(buf, r.ptr);
}

// Header lines carry no frame number; true when `word` starts one (even a broken one).
bool ParseHeaderLine(const std::string& word, std::istringstream& ls, ScriptHeader& h,
                     const std::function<void(const std::string&)>& bad) {
    if (word == "seed") {
        std::string n;
        uint64_t seed = 0;
        // The digit test comes first because from_chars would read "12a" as 12. A number above the
        // 64-bit range fails in from_chars and leaves the seed unset.
        if (!(ls >> n) || n.find_first_not_of("0123456789") != std::string::npos ||
            std::from_chars(n.data(), n.data() + n.size(), seed).ec != std::errc())
            bad("seed needs a whole number");
        else
            h.seed = seed;
        // True after a bad value as well, so Parse does not add its "no frame number" warning to
        // the one already given.
        return true;
    }
    if (word == "frame-time") {
        float t = 0;
        // The finite test is needed because NaN would pass both comparisons. 0.25 itself is
        // accepted.
        if (!(ls >> t) || !std::isfinite(t) || t <= 0 || t > 0.25f)
            bad("frame-time needs seconds above 0, at most 0.25");
        else
            h.frameTime = t;
        return true;
    }
    if (word == "screen") {
        float w = 0, hgt = 0;
        if (!(ls >> w >> hgt) || !std::isfinite(w) || !std::isfinite(hgt) || w < 1 || hgt < 1)
            bad("screen needs a width and height in pixels");
        else
            h.screen = Vec2{w, hgt};
        return true;
    }
    if (word == "ads") {
        std::string mode;
        if (!(ls >> mode) || (mode != "normal" && mode != "instant" && mode != "off"))
            bad("ads needs normal, instant or off");
        else
            h.ads = mode;
        return true;
    }
    return false;
}

}  // namespace

// Bad lines never fail the whole script: even a text with no usable line gives a script, one
// without events.
std::optional<Script> Script::Parse(const std::string& text, const std::string& name) {
    Script s;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool sawEvent = false;
    while (std::getline(in, line)) {
        ++lineNo;
        // Comments go before anything else is read, also inside typed text, which is why
        // EscapeText writes "#" as %23.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto bad = [&](const std::string& why) {
            engine::log::Warning("[Script]", name + ":" + std::to_string(lineNo) + ": " + why + "; line skipped");
        };
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word)) continue;
        int frame = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), frame);
        // The whole word must be a number. "12a", or a number too large for int, is then tried as
        // a header word and ends as "no frame number".
        if (ec != std::errc() || end != word.data() + word.size()) {
            // Only an accepted event closes the header, so a skipped event line does not make the
            // header lines after it invalid.
            if (sawEvent && (word == "seed" || word == "frame-time" || word == "screen" || word == "ads"))
                bad("header lines come before the events");
            else if (!ParseHeaderLine(word, ls, s.header_, bad))
                bad("no frame number");
            continue;
        }
        if (frame < 1) {
            bad("frames count from 1");
            continue;
        }
        if (!(ls >> word)) {
            bad("no action");
            continue;
        }
        ScriptEvent e;
        e.frame = frame;
        using K = ScriptEvent::Kind;
        // "12 press 100 200 1" gives a press in frame 12 at (100, 200) by pointer 1.
        if (word == "press" || word == "drag" || word == "release" || word == "tap") {
            e.kind = word == "press" ? K::Press : word == "drag" ? K::Drag : word == "release" ? K::Release : K::Tap;
            float x, y;
            if (!(ls >> x >> y) || !std::isfinite(x) || !std::isfinite(y)) {
                bad(word + " needs a pixel position x y");
                continue;
            }
            e.position = {x, y};
            // The id is optional, so it is read as text first: a missing one is no error, while
            // "1x" or "-1" rejects the line.
            if (std::string id; ls >> id) {
                const auto [idEnd, idEc] = std::from_chars(id.data(), id.data() + id.size(), e.pointerId);
                if (idEc != std::errc() || idEnd != id.data() + id.size() || e.pointerId < 0) {
                    bad("a pointer id is a whole number from 0");
                    continue;
                }
            }
        } else if (word == "type") {
            e.kind = K::Type;
            // Takes the rest of the line, since typed text may contain spaces.
            std::getline(ls, e.file);
            // Removes only the single space that separates the action from its text.
            if (!e.file.empty() && e.file.front() == ' ') e.file.erase(0, 1);
            while (!e.file.empty() && (e.file.back() == '\r' || e.file.back() == ' ')) e.file.pop_back();
            // Decoded after the trimming, so a space written as %20 at either end survives: "type
            // %20hi" types " hi".
            e.file = UnescapeText(e.file);
            if (e.file.empty()) {
                bad("type needs text");
                continue;
            }
        } else if (word == "key") {
            e.kind = K::Key;
            if (!(ls >> e.file) || (e.file != "enter" && e.file != "backspace" && e.file != "escape")) {
                bad("key needs enter, backspace or escape");
                continue;
            }
        } else if (word == "back") {
            e.kind = K::Back;
        } else if (word == "pause") {
            e.kind = K::Pause;
        } else if (word == "resume") {
            e.kind = K::Resume;
        } else if (word == "quit") {
            e.kind = K::Quit;
        } else if (word == "screenshot") {
            e.kind = K::Screenshot;
            // Reads one word, so the file name ends at the first space.
            if (!(ls >> e.file)) {
                bad("screenshot needs a file name");
                continue;
            }
        } else {
            bad("unknown action '" + word + "'");
            continue;
        }
        sawEvent = true;
        s.events_.push_back(std::move(e));
    }
    // Apply's cursor needs ascending frames. The sort is stable so that a press and a release in
    // the same frame keep their order from the text.
    std::stable_sort(s.events_.begin(), s.events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return s;
}

// One event without its line break, which Recorder::Write adds.
std::string Script::Format(const ScriptEvent& e) {
    using K = ScriptEvent::Kind;
    std::string out = std::to_string(e.frame) + ' ';
    auto at = [&](const char* action) {
        out += std::string(action) + ' ' + Number(e.position.x) + ' ' + Number(e.position.y);
        // Pointer 0 is left out, so a plain press in frame 3 reads "3 press 10 20".
        if (e.pointerId != 0) out += ' ' + std::to_string(e.pointerId);
    };
    switch (e.kind) {
        case K::Press: at("press"); break;
        case K::Drag: at("drag"); break;
        case K::Release: at("release"); break;
        case K::Tap: at("tap"); break;
        case K::Back: out += "back"; break;
        case K::Pause: out += "pause"; break;
        case K::Resume: out += "resume"; break;
        case K::Screenshot: out += "screenshot " + e.file; break;
        case K::Quit: out += "quit"; break;
        case K::Type: out += "type " + EscapeText(e.file); break;
        case K::Key: out += "key " + e.file; break;
    }
    return out;
}

// Only the values that are set get a line, each with its own line break, so the result can be put
// directly before the events; an empty header gives empty text.
std::string Script::Format(const ScriptHeader& h) {
    std::string out;
    if (h.seed) out += "seed " + std::to_string(*h.seed) + '\n';
    if (h.frameTime) out += "frame-time " + Number(*h.frameTime) + '\n';
    if (h.screen) out += "screen " + Number(h.screen->x) + ' ' + Number(h.screen->y) + '\n';
    if (h.ads) out += "ads " + *h.ads + '\n';
    return out;
}

std::optional<Script> Script::Load(const std::string& path) {
    auto text = engine::paths::ReadFile(path);
    if (!text) {
        engine::log::Error("[Script]", "cannot read script " + path);
        return std::nullopt;
    }
    // The path becomes the name in Parse's warnings, as in "path:7: no action".
    return Parse(*text, path);
}

// Call this with rising frame numbers, because the cursor does not move back. With events in
// frames 3, 3 and 5, Apply(3) handles two, Apply(4) none, and Apply(6) drops the last.
Script::FrameActions Script::Apply(int frame, engine::Input& input) {
    FrameActions out;
    using K = ScriptEvent::Kind;
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const ScriptEvent& e = events_[next_++];
        if (e.frame < frame) continue;  // a frame already gone by
        switch (e.kind) {
            case K::Press: input.QueuePointerDown(e.pointerId, e.position); break;
            case K::Drag: input.QueuePointerMove(e.pointerId, e.position); break;
            case K::Release: input.QueuePointerUp(e.pointerId, e.position); break;
            case K::Tap:
                // Down and up are queued in this order within one frame, so a tap needs no second
                // line.
                input.QueuePointerDown(e.pointerId, e.position);
                input.QueuePointerUp(e.pointerId, e.position);
                break;
            case K::Back: input.QueueBackKey(); break;
            // When one frame has both a pause and a resume, the later line decides.
            case K::Pause: out.paused = true; break;
            case K::Resume: out.paused = false; break;
            case K::Screenshot: out.screenshots.push_back(e.file); break;
            case K::Quit: out.quit = true; break;
            case K::Type: engine::ui::UIEventSystem::QueueText(e.file); break;
            case K::Key:
                // Parse admits only three key names, so whatever is neither enter nor backspace is
                // escape.
                engine::ui::UIEventSystem::QueueKey(e.file == "enter"       ? engine::ui::TextKey::Enter
                                                    : e.file == "backspace" ? engine::ui::TextKey::Backspace
                                                                            : engine::ui::TextKey::Escape);
                break;
        }
    }
    return out;
}

}  // namespace boot
