// The desktop shell of the game: data folder, store, log, world, systems, window and the frame loop.
#pragma once

#include <cstdint>
#include <string>

namespace boot {

struct AppOptions {
    bool headless = false;
    int frames = 0;          // 0: until the window closes
    float frameTime = 0;     // 0: the real clock; otherwise a fixed simulated frame time
    uint64_t seed = 1;
    std::string dataDir;     // empty: $XDG_DATA_HOME/plumdrop
    std::string assetsDir;   // empty: the assets this build was made with
    std::string script;      // scripted input (see Script.h)
    std::string screenshot;  // PNG of the last frame
    std::string dumpState;   // the level's state as JSON at exit
    int bot = 0;             // launches for the built-in player; 0: none
    static constexpr float kDefaultBotSkill = 0.5f;
    float botSkill = kDefaultBotSkill;  // 0..1; the default plays about as a casual player does (Bot::kCasualSkill)
    std::string record;      // write every input event here, to be played back with `replay`
    std::string replay;      // play a recording: its seed, frame time and screen replace the options'
    std::string ads;         // "normal", "instant" or "off"; empty: normal, instant for the bot
    std::string language;    // a language code to start in, as if picked; empty: the stored or desktop's
    int windowWidth = 0;     // 0: the window's default size
    int windowHeight = 0;
};

// Runs the game; returns the process exit code.
int RunApplication(const AppOptions& options);

}  // namespace boot
