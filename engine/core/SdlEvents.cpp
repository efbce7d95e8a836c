#include "engine/core/SdlEvents.h"

#include <SDL.h>

#include "engine/core/PlayArea.h"
#include "engine/core/World.h"

namespace engine {

namespace {
TextHooks gText;

void SetPaused(World& world, bool paused, PumpResult& r) {
    if (world.IsApplicationPaused() == paused) return;
    r.pauseChanged = true;
    world.SetApplicationPaused(paused);
}

PlayArea AreaOf(Uint32 windowId) {
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
    return FitPlayArea(float(w), float(h));
}

// Window pixels to the play area's own, which is the screen the game knows.
Vec2 ToPlay(Uint32 windowId, int x, int y) {
    PlayArea a = AreaOf(windowId);
    return {float(x) - a.x, float(y) - a.y};
}

// Desktop full screen keeps the display's mode; leaving it gives the window its former size back.
void ToggleFullscreen(Uint32 windowId, PumpResult& r) {
    SDL_Window* win = SDL_GetWindowFromID(windowId);
    if (!win) return;
    const bool on = (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN) == 0;
    if (SDL_SetWindowFullscreen(win, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    r.fullscreenChanged = true;
    r.fullscreen = on;
}

Vec2 TouchToPixels(const SDL_TouchFingerEvent& t) {
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(t.windowID)) SDL_GetWindowSize(win, &w, &h);
    PlayArea a = FitPlayArea(float(w), float(h));
    return {t.x * float(w) - a.x, t.y * float(h) - a.y};
}
}  // namespace

void SetTextHooks(TextHooks hooks) { gText = hooks; }

PumpResult PumpSdlEvents(World& world) {
    PumpResult r;
    if (gText.wantsText) {
        bool want = gText.wantsText();
        if (want != bool(SDL_IsTextInputActive())) want ? SDL_StartTextInput() : SDL_StopTextInput();
    }
    Input& in = world.GetInput();
    // A press while the window is in the background would aim a block or press a button the player
    // never saw; the click that brings the window back comes in the same pump as the focus and only
    // focuses it (SDL drops that click itself on X11, not on every platform). The press's drags and
    // release go with it: Input ignores them for a pointer that is not down.
    bool focusClick = false, droppedInBackground = false;
    auto takePress = [&] {
        if (world.IsApplicationPaused()) {
            droppedInBackground = true;
            return false;
        }
        if (!focusClick) return true;
        focusClick = false;
        return false;
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                SetPaused(world, true, r);
                r.quit = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && takePress())
                    in.QueuePointerDown(0, ToPlay(e.button.windowID, e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) in.QueuePointerMove(0, ToPlay(e.motion.windowID, e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    in.QueuePointerUp(0, ToPlay(e.button.windowID, e.button.x, e.button.y));
                break;
            // Fingers get ids above the mouse's so both can be held at once.
            case SDL_FINGERDOWN:
                if (takePress()) in.QueuePointerDown(1 + int(e.tfinger.fingerId & 0xffff), TouchToPixels(e.tfinger));
                break;
            case SDL_FINGERMOTION: in.QueuePointerMove(1 + int(e.tfinger.fingerId & 0xffff), TouchToPixels(e.tfinger)); break;
            case SDL_FINGERUP: in.QueuePointerUp(1 + int(e.tfinger.fingerId & 0xffff), TouchToPixels(e.tfinger)); break;
            case SDL_TEXTINPUT:
                if (gText.text) gText.text(e.text.text);
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                                      ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                                       (e.key.keysym.mod & KMOD_ALT)))) {
                    ToggleFullscreen(e.key.windowID, r);
                    continue;
                }
                if (SDL_IsTextInputActive() && gText.key) {
                    // While typing, Escape leaves the field rather than going back.
                    switch (e.key.keysym.sym) {
                        case SDLK_BACKSPACE: gText.key(0); continue;
                        case SDLK_RETURN:
                        case SDLK_KP_ENTER: gText.key(1); continue;
                        case SDLK_ESCAPE: gText.key(2); continue;
                        default: break;
                    }
                }
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                    in.QueueBackKey();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED: SetPaused(world, true, r); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        SetPaused(world, false, r);
                        // Unless the focusing click came first and was dropped already.
                        focusClick = !droppedInBackground;
                        break;
                    case SDL_WINDOWEVENT_RESTORED: SetPaused(world, false, r); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        PlayArea a = FitPlayArea(float(e.window.data1), float(e.window.data2));
                        in.SetScreenSize({a.width, a.height});
                        break;
                    }
                    default: break;
                }
                break;
            default: break;
        }
    }
    r.paused = world.IsApplicationPaused();
    return r;
}

}  // namespace engine
