#include "boot/Recorder.h"

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/core/Log.h"

namespace boot {

bool Recorder::Open(const std::string& path, const ScriptHeader& header) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        engine::log::Error("[Record]", "cannot write the recording " + path);
        return false;
    }
    const std::string text = "# Plumdrop input recording: play it back with --replay\n" + Script::Format(header);
    failed_ = std::fputs(text.c_str(), file_) < 0;
    return true;
}

void Recorder::Attach(engine::Input& input) {
    input_ = &input;
    engine::Input::Observer o;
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
    if (std::fputs(line.c_str(), file_) < 0) failed_ = true;
}

bool Recorder::Close(int lastFrame) {
    if (input_) input_->SetObserver({});
    input_ = nullptr;
    if (!file_) return false;
    ScriptEvent quit;
    quit.frame = std::max(1, lastFrame);
    quit.kind = ScriptEvent::Kind::Quit;
    Write(quit);
    failed_ |= std::fclose(file_) != 0;
    file_ = nullptr;
    if (failed_) engine::log::Error("[Record]", "the recording " + path_ + " could not be written in full");
    else engine::log::Info("[Record]", "input recorded to " + path_);
    return !failed_;
}

Recorder::~Recorder() {
    if (input_) input_->SetObserver({});
    if (file_) std::fclose(file_);
}

}  // namespace boot
