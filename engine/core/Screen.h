// The screen's resolution as the game may change it. The platform (the window) installs a resizer;
// without one (headless runs) the new size only becomes the input's screen size, which the UI lays
// out against.
#pragma once

#include <functional>

namespace engine {

class Input;

namespace screen {

// Asks the platform for a new size in pixels; true when it was applied.
using Resizer = std::function<bool(int width, int height, bool fullScreen)>;
void SetResizer(Resizer resizer);

// False, with nothing changed, for sizes below 1 pixel or above 16384.
bool SetResolution(Input& input, int width, int height, bool fullScreen);

}  // namespace screen
}  // namespace engine
