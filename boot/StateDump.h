// Writes the board as JSON for scripts and tests to read after a headless run.
#pragma once

#include <string>

namespace engine {
class World;
}

namespace boot {

// {"score","maxLevel","state","isWin","activeBlock","blocks":[{"value","state","center":[x,y,z]}]}.
// False (logged) when no board is running or the file cannot be written.
bool WriteStateDump(engine::World& world, const std::string& path);

}  // namespace boot
