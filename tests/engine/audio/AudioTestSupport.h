// Shared helpers for the audio tests: a log recorder and a scratch folder of generated clips.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "tests/support/TempPath.h"

namespace audiotest {

struct LogLine {
    engine::log::Level level;
    std::string tag;
    std::string message;
};

// Records every log line while alive.
class LogRecorder {
public:
    LogRecorder() { id_ = engine::log::AddSink(&LogRecorder::Record, this); }
    ~LogRecorder() { engine::log::RemoveSink(id_); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<LogLine> lines;
    int CountAtLeast(engine::log::Level level) const {
        int n = 0;
        for (const auto& l : lines) n += int(l.level) >= int(level) ? 1 : 0;
        return n;
    }

private:
    static void Record(void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
        static_cast<LogRecorder*>(user)->lines.push_back({level, std::string(tag), std::string(message)});
    }
    int id_ = 0;
};

// A per-process scratch folder, removed at the end.
class ScratchDir : public pd::test::ScratchDir {
public:
    ScratchDir() : pd::test::ScratchDir(pd::test::TempPath("pd-audio-test")) {}
};

// A steady sine with short fades, written as a WAV.
inline engine::synth::Buffer SteadyTone(double seconds, float amplitude, double hz = 1000.0, int rate = 44100) {
    engine::synth::Buffer b = engine::synth::MakeBuffer(0.0, rate);
    engine::synth::Tone t{.frequency = hz, .duration = seconds, .amplitude = amplitude,
                          .envelope = {0.005, 0.0, 0.005}};
    engine::synth::AddTone(b, 0.0, t);
    return b;
}

}  // namespace audiotest
