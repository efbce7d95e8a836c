// Writes the board and the UI as JSON for scripts and tests to read after a headless run.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace boot {

// {"views":{"BACKGROUND":[..],"FOREGROUND":[..],"OVERLAY":[..]},
//  "buttons":[{"name","view","rect":[x,y,w,h],"takesInput"}], "labels":[{"name","view","text","rect"}]}
// Rectangles are window pixels, origin top-left (the space of --script). A button takes input when a
// press at its centre would reach it now.
nlohmann::json UiState(engine::World& world);

// The level's state ({"score","maxLevel","state","isWin","activeBlock","blocks":[...]}) when a board
// runs, and "ui" (above). False (logged) when the file cannot be written.
bool WriteStateDump(engine::World& world, const std::string& path);

}  // namespace boot
