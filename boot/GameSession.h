// The game as the executable starts it, in-process: project settings, engine systems and the boot
// scene, which runs the whole start-up (splash, configuration, saved progress, the level host). The executable, tests, benchmarks and tools all run the game this way.
#pragma once

#include <memory>
#include <string>

#include "boot/GameSystems.h"
#include "engine/core/World.h"

namespace boot {

class GameSession {
public:
    // `window` null: headless, with an input screen of `screen` pixels (a phone held upright). Either
    // way the game sees the play area of that screen (see PlayArea.h).
    explicit GameSession(engine::Window* window = nullptr, engine::Vec2 screen = {1080, 1920});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    engine::World& World() { return world_; }
    GameSystems& Systems() { return *systems_; }

private:
    engine::World world_;
    std::unique_ptr<GameSystems> systems_;
};

// Makes `dir` the data folder and opens the process store there ("store.db").
void OpenDataFolder(const std::string& dir);

}  // namespace boot
