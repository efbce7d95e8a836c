// Engine settings kept as data: the scene build list, layer names, frame rate.
#pragma once

namespace engine {
class World;
}

namespace boot {

// Reads "ProjectSettings.json" from the assets into the world. Missing or bad entries are logged
// and the engine's defaults stay.
void ApplyProjectSettings(engine::World& world);

}  // namespace boot
