// Makes the scene components creatable by name from templates and scenes.
#pragma once

namespace engine {

void RegisterSceneComponents();

}  // namespace engine
