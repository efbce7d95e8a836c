// Turns SDL's event queue into the world's input and application events.
#pragma once

namespace engine {

class World;

struct PumpResult {
    bool quit = false;
    bool pauseChanged = false;  // `paused` changed during this pump
    bool paused = false;
    bool fullscreenChanged = false;  // F11 or Alt+Enter switched the window; `fullscreen` is its state now
    bool fullscreen = false;
};

// Text typed while a text field has focus; the UI layer fills these in.
struct TextHooks {
    void (*text)(const char* utf8) = nullptr;
    void (*key)(int key) = nullptr;  // 0 backspace, 1 enter, 2 escape
    bool (*wantsText)() = nullptr;   // whether to start the platform's text entry
};
void SetTextHooks(TextHooks hooks);

// Mouse and touch become pointer events in the play area's pixels (see PlayArea.h); F11 and Alt+Enter
// switch the window between desktop full screen and its former size; Escape (and Android's back) the back key;
// focus lost or minimised -> application pause, focus regained -> resume; a closed window quits
// after a pause, the nearest desktop events to a phone app going to the background. Presses while
// paused, and the click that gives the focus back, are dropped.
PumpResult PumpSdlEvents(World& world);

}  // namespace engine
