// Until the boot scene drives start-up, the executable loads the main scene itself.
#pragma once

namespace engine {
class World;
}

namespace boot {

// Loads the main scene "Game" and, once it is up, runs the level host's start-up.
void StartMainScene(engine::World& world);

}  // namespace boot
