// Writes a run's input as a script (see Script.h) that --replay plays back to the same end state:
// the header (seed, frame time, screen, adverts), then every pointer event and back key the frame loop
// handed out, the text and keys typed into text fields, and pauses, each under the number of the frame
// that received it, and a last line that quits after the final frame.
#pragma once

#include <cstdio>
#include <string>

#include "boot/Script.h"

namespace engine {
class Input;
}

namespace boot {

class Recorder {
public:
    // Creates or truncates `path`; false (logged) when it cannot be written.
    bool Open(const std::string& path, const ScriptHeader& header);
    // Listens to `input` until Close; events go under the frame last passed to BeginFrame.
    void Attach(engine::Input& input);
    void BeginFrame(int frame) { frame_ = frame; }
    void Paused(bool paused);
    // Ends the recording after `lastFrame` (the last frame that ran) and stops listening.
    bool Close(int lastFrame);
    ~Recorder();

    bool IsOpen() const { return file_ != nullptr; }

private:
    void Write(const ScriptEvent& e);
    void Detach();

    std::FILE* file_ = nullptr;
    std::string path_;
    engine::Input* input_ = nullptr;
    int frame_ = 1;
    bool failed_ = false;
};

}  // namespace boot
