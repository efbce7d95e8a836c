#include "boot/Script.h"

#include <algorithm>
#include <sstream>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/ui/UIEventSystem.h"

namespace boot {

using engine::Vec2;

std::optional<Script> Script::Parse(const std::string& text, const std::string& name) {
    Script s;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::string word;
        int frame = 0;
        if (!(ls >> frame)) {
            if (line.find_first_not_of(" \t\r") != std::string::npos)
                engine::log::Warning("[Script]", name + ":" + std::to_string(lineNo) + ": no frame number; line skipped");
            continue;
        }
        auto bad = [&](const std::string& why) {
            engine::log::Warning("[Script]", name + ":" + std::to_string(lineNo) + ": " + why + "; line skipped");
        };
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
        if (word == "press" || word == "drag" || word == "release" || word == "tap") {
            e.kind = word == "press" ? K::Press : word == "drag" ? K::Drag : word == "release" ? K::Release : K::Tap;
            float x, y;
            if (!(ls >> x >> y) || !std::isfinite(x) || !std::isfinite(y)) {
                bad(word + " needs a pixel position x y");
                continue;
            }
            e.position = {x, y};
        } else if (word == "type") {
            e.kind = K::Type;
            std::getline(ls, e.file);
            if (!e.file.empty() && e.file.front() == ' ') e.file.erase(0, 1);
            while (!e.file.empty() && (e.file.back() == '\r' || e.file.back() == ' ')) e.file.pop_back();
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
        } else if (word == "quit") {
            e.kind = K::Quit;
        } else if (word == "screenshot") {
            e.kind = K::Screenshot;
            if (!(ls >> e.file)) {
                bad("screenshot needs a file name");
                continue;
            }
        } else {
            bad("unknown action '" + word + "'");
            continue;
        }
        s.events_.push_back(std::move(e));
    }
    std::stable_sort(s.events_.begin(), s.events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return s;
}

std::optional<Script> Script::Load(const std::string& path) {
    auto text = engine::paths::ReadFile(path);
    if (!text) {
        engine::log::Error("[Script]", "cannot read script " + path);
        return std::nullopt;
    }
    return Parse(*text, path);
}

Script::FrameActions Script::Apply(int frame, engine::Input& input) {
    FrameActions out;
    using K = ScriptEvent::Kind;
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const ScriptEvent& e = events_[next_++];
        if (e.frame < frame) continue;  // a frame already gone by
        switch (e.kind) {
            case K::Press: input.QueuePointerDown(0, e.position); break;
            case K::Drag: input.QueuePointerMove(0, e.position); break;
            case K::Release: input.QueuePointerUp(0, e.position); break;
            case K::Tap:
                input.QueuePointerDown(0, e.position);
                input.QueuePointerUp(0, e.position);
                break;
            case K::Back: input.QueueBackKey(); break;
            case K::Screenshot: out.screenshots.push_back(e.file); break;
            case K::Quit: out.quit = true; break;
            case K::Type: engine::ui::UIEventSystem::QueueText(e.file); break;
            case K::Key:
                engine::ui::UIEventSystem::QueueKey(e.file == "enter"       ? engine::ui::TextKey::Enter
                                                    : e.file == "backspace" ? engine::ui::TextKey::Backspace
                                                                            : engine::ui::TextKey::Escape);
                break;
        }
    }
    return out;
}

}  // namespace boot
