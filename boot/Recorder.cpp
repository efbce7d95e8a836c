/*
 * Turns input callbacks into script lines and writes each one as it arrives. Open must succeed
 * before anything is stored, Attach installs the observers, and BeginFrame sets the frame number
 * that later events carry. Close removes the observers, adds the quit line and reports whether
 * every write worked.
 */
#include "boot/Recorder.h"

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/ui/UIEventSystem.h"

namespace boot {

bool Recorder::Open(const std::string& path, const ScriptHeader& header) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        engine::log::Error("[Record]", "cannot write the recording " + path);
        return false;
    }
    // The first line starts with "#", which Script::Parse cuts away, so the header lines are the
    // first that count on playback.
    const std::string text = "# Plumdrop input recording: play it back with --replay\n" + Script::Format(header);
    failed_ = std::fputs(text.c_str(), file_) < 0;
    return true;
}

void Recorder::Attach(engine::Input& input) {
    input_ = &input;
    engine::Input::Observer o;
    // The observers hold a bare this, so they must be removed before the recorder goes; the
    // destructor sees to that through Detach.
    o.pointer = [this](const engine::PointerEvent& p) {
        ScriptEvent e;
        e.frame = frame_;
        e.kind = p.type == engine::PointerEvent::Type::Down  ? ScriptEvent::Kind::Press
                 : p.type == engine::PointerEvent::Type::Drag ? ScriptEvent::Kind::Drag
                                                              : ScriptEvent::Kind::Release;
        e.position = p.position;
        e.pointerId = p.pointerId;
        Write(e);
    };
    o.back = [this] {
        ScriptEvent e;
        e.frame = frame_;
        e.kind = ScriptEvent::Kind::Back;
        Write(e);
    };
    input.SetObserver(std::move(o));
    engine::ui::UIEventSystem::TextObserver t;
    t.text = [this](std::string_view utf8) {
        ScriptEvent e;
        e.frame = frame_;
        e.kind = ScriptEvent::Kind::Type;
        e.file = std::string(utf8);
        // Script::Parse refuses a type line without text, so empty text is not written.
        if (!e.file.empty()) Write(e);
    };
    t.key = [this](engine::ui::TextKey key) {
        ScriptEvent e;
        e.frame = frame_;
        e.kind = ScriptEvent::Kind::Key;
        e.file = key == engine::ui::TextKey::Enter ? "enter" : key == engine::ui::TextKey::Backspace ? "backspace" : "escape";
        Write(e);
    };
    engine::ui::UIEventSystem::SetTextObserver(std::move(t));
}

void Recorder::Paused(bool paused) {
    ScriptEvent e;
    e.frame = frame_;
    e.kind = paused ? ScriptEvent::Kind::Pause : ScriptEvent::Kind::Resume;
    Write(e);
}

void Recorder::Write(const ScriptEvent& e) {
    if (!file_) return;
    const std::string line = Script::Format(e) + '\n';
    // A failure is remembered and not reported at once; Close gives the result for the whole
    // recording.
    if (std::fputs(line.c_str(), file_) < 0) failed_ = true;
}

void Recorder::Detach() {
    // Makes a second call harmless: the destructor calls Detach again after Close has done so.
    if (!input_) return;
    input_->SetObserver({});
    engine::ui::UIEventSystem::SetTextObserver({});
    input_ = nullptr;
}

bool Recorder::Close(int lastFrame) {
    Detach();
    if (!file_) return false;
    ScriptEvent quit;
    // Frames count from 1 in a script, so a run that ended with lastFrame 0 still gets a quit line
    // that Parse accepts.
    quit.frame = std::max(1, lastFrame);
    quit.kind = ScriptEvent::Kind::Quit;
    Write(quit);
    // Buffered text may reach the disk only now, so a failing fclose also counts as a failed
    // recording.
    failed_ |= std::fclose(file_) != 0;
    file_ = nullptr;
    if (failed_) engine::log::Error("[Record]", "the recording " + path_ + " could not be written in full");
    else engine::log::Info("[Record]", "input recorded to " + path_);
    return !failed_;
}

Recorder::~Recorder() {
    Detach();
    if (file_) std::fclose(file_);
}

}  // namespace boot
