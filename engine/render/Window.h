// The game's SDL2 window and its OpenGL 3.3 core context. Events are pumped by the core loop, not here.
#pragma once

#include <memory>
#include <string>

#include "engine/render/Image.h"

struct SDL_Window;

namespace engine {

struct WindowOptions {
    std::string title = "Plumdrop";
    int width = 540;  // portrait phone shape
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    // Hidden window on the offscreen driver: for tests, screenshots and tools.
    bool offscreen = false;
    // Samples the frame is meant to be drawn with. The window's own framebuffer is never multisampled:
    // a renderer draws into a multisampled buffer of its own (MsaaTarget), so the count can change.
    int msaaSamples = 4;
    // With no display to open, draw on the offscreen driver instead of failing.
    bool offscreenFallback = false;
    // Desktop full screen from the start; leaving it gives the window the size above (fitted).
    bool fullscreen = false;
};

enum class WindowFailure { None, NoDisplay, Other };

struct WindowPlacement {
    int x, y, width, height;
    bool shrunk;  // the asked size did not fit
};
// Where a window of this size opens on a desktop whose usable area (panels and docks left out) is
// given: larger than the area, it shrinks to fit, keeping its shape and leaving room for the window
// manager's frame (a window taller than the screen would have its title bar out of reach); then it
// is centred in the area.
WindowPlacement PlaceWindow(int width, int height, int areaX, int areaY, int areaWidth, int areaHeight);

class Window {
public:
    // Nothing (and one log line) when SDL video or the GL context cannot be had.
    static std::unique_ptr<Window> Create(const WindowOptions& options = {});
    // Why the last Create gave nothing. NoDisplay is not logged: the caller knows what to tell the player.
    static WindowFailure LastFailure();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // How long the last Swap took; with vsync on, mostly waiting for the display.
    double LastSwapSeconds() const { return lastSwapSeconds_; }
    bool WaitsForVsync() const;
    // The samples asked for at creation (see WindowOptions::msaaSamples).
    int MsaaSamples() const { return msaaSamples_; }
    // Size in window units (what input events use).
    int Width() const;
    int Height() const;
    // Size of the framebuffer in pixels; larger than Width/Height on high-DPI screens.
    int DrawableWidth() const;
    int DrawableHeight() const;

    // Resizes the window (it stays windowed); false when SDL refuses.
    bool SetSize(int width, int height);
    bool IsFullscreen() const;

    // Makes this window's context current (it is after Create).
    void MakeCurrent();
    void Swap();

    // The back buffer, top-down RGBA. Call before Swap: after it the buffer is undefined.
    Image ReadPixels() const;
    bool SavePng(const std::string& path) const;

    SDL_Window* Native() const { return window_; }
    bool IsOffscreen() const { return offscreen_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    bool swapped_ = false;
    int msaaSamples_ = 0;
    double lastSwapSeconds_ = 0;
};

}  // namespace engine
