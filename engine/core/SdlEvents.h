// Turns SDL's event queue into the world's input and application events.
#pragma once

namespace engine {

class World;

struct PumpResult {
    bool quit = false;
};

// Mouse and touch become pointer events in window pixels; Escape (and Android's back) the back key;
// focus lost or minimised -> application pause, focus regained -> resume; a closed window quits
// after a pause, the nearest desktop events to a phone app going to the background.
PumpResult PumpSdlEvents(World& world);

}  // namespace engine
