// Engine settings kept as data: the scene build list, layer names, frame rate.
#pragma once

#include <optional>

#include "engine/math/Math.h"

namespace engine {
class World;
}

namespace boot {

// Reads "ProjectSettings.json" from the assets into the world. Missing or bad entries are logged
// and the engine's defaults stay.
void ApplyProjectSettings(engine::World& world);
// "backgroundColor" [r, g, b]: what a window shows where no scene is drawn (while only views are up).
std::optional<engine::Color> ProjectBackgroundColor();

}  // namespace boot
