/*
 * Opens the SDL window with its GL 3.3 core context, and closes both again. Create settles the
 * video driver first (a real display, or the offscreen driver when asked for or allowed as a
 * fallback), then size and place, then window and context. A failure on the way returns null and
 * leaves its reason in a process-wide variable. After that the Window owns both handles and one
 * count of SDL's video subsystem. A frame is drawn, read back with ReadPixels if wanted, then
 * shown by Swap.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/TimeMarks.h"
#include "engine/render/DriverPin.h"

namespace engine {

namespace {
WindowFailure gLastFailure = WindowFailure::None;

bool IsScreenless(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// An empty variable counts as unset. This shows that a display is named, not that it answers, so
// Create checks again once SDL is up.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// Needs the video subsystem running. When the first display reports no usable area the arguments
// stay as they came, so the window keeps its asked size and SDL's own centring.
void FitToDesktop(int& w, int& h, int& x, int& y) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    const WindowPlacement p = PlaceWindow(w, h, usable.x, usable.y, usable.w, usable.h);
    if (p.shrunk)
        log::Info("[Render]", "a " + std::to_string(w) + "x" + std::to_string(h) + " window does not fit the " +
                                  std::to_string(usable.w) + "x" + std::to_string(usable.h) + " desktop; " +
                                  std::to_string(p.width) + "x" + std::to_string(p.height) + " used");
    w = p.width;
    h = p.height;
    x = p.x;
    y = p.y;
}

void SetGlAttributes(int samples) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}
}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options) {
    // Set before the first exit, so a return that names no better reason reports Other.
    gLastFailure = WindowFailure::Other;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A driver named in the environment is respected: the display checks and the fallback are
    // skipped for it.
    const bool driverNamed = asked && *asked;
    bool offscreen = options.offscreen;
    if (!offscreen && !driverNamed && !HasDisplay()) {
        if (!options.offscreenFallback) {
            gLastFailure = WindowFailure::NoDisplay;
            return nullptr;
        }
        offscreen = true;
    }
    // The driver can only be chosen before video starts; if it already runs, its driver stands. An
    // explicit offscreen request overwrites a driver named in the environment.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // Without a display SDL would try Wayland and X first and fail noisily.
        if (offscreen) setenv("SDL_VIDEODRIVER", "offscreen", options.offscreen ? 1 : 0);
        // Only X named: trying Wayland first would print libwayland's complaints for nothing.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (!offscreen && !driverNamed && !(wayland && *wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        // A display that is named but out of reach: SDL fails, or settles quietly for a driver with no screen.
        if (!offscreen && !driverNamed && (!up || IsScreenless(SDL_GetCurrentVideoDriver()))) {
            // Video came up on a screenless driver. Its count is given back first, or the second
            // init would only raise the count and keep that driver.
            if (up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (!options.offscreenFallback) {
                gLastFailure = WindowFailure::NoDisplay;
                return nullptr;
            }
            offscreen = true;
            // The environment variable outranks the x11 hint that may have been set above.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        if (!up) {
            log::Error("[Render]", std::string("cannot start SDL video: ") + SDL_GetError());
            return nullptr;
        }
    } else {
        SDL_InitSubSystem(SDL_INIT_VIDEO);  // keeps the subsystem's count balanced with our Quit
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // Looked up again because a running subsystem or the environment may have picked this driver
    // without the option being set; the window is then hidden too.
    offscreen = offscreen || (driver && std::string(driver) == "offscreen");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    int w = options.width > 0 ? options.width : 540;
    int h = options.height > 0 ? options.height : 960;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // An offscreen window keeps the asked size and ignores fullscreen, so its pictures don't
    // depend on a desktop.
    if (!offscreen) {
        FitToDesktop(w, h, x, y);
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }

    SDL_Window* win = nullptr;
    SDL_GLContext ctx = nullptr;
    // SDL reads these while it creates the window, so they have to be set before it.
    SetGlAttributes(0);
    win = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
    if (win) ctx = SDL_GL_CreateContext(win);
    if (!ctx && win) {
        SDL_DestroyWindow(win);
        win = nullptr;
    }
    if (!win || !ctx) {
        log::Error("[Render]", std::string("cannot create a GL 3.3 core window: ") + SDL_GetError());
        // No Window exists yet whose destructor would give the count back.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_MakeCurrent(win, ctx);
    PinGlDriverForLeakChecks();
    // The interval belongs to the current context, hence after MakeCurrent. Failing to turn vsync
    // off is not reported.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
        log::Warning("[Render]", "vsync not available");

    // The constructor is private, so make_unique can't reach it. From here on the destructor
    // releases the handles.
    auto out = std::unique_ptr<Window>(new Window());
    out->window_ = win;
    out->context_ = ctx;
    out->offscreen_ = offscreen;
    out->msaaSamples_ = std::max(0, options.msaaSamples);
    gLastFailure = WindowFailure::None;
    log::Info("[Render]", std::string("GL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                            reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", driver " +
                            (driver ? driver : "?"));
    return out;
}

WindowFailure Window::LastFailure() { return gLastFailure; }

WindowPlacement PlaceWindow(int w, int h, int areaX, int areaY, int areaW, int areaH) {
    constexpr int kFrameRoom = 48;  // a title bar and borders, not known before the window exists
    // Sizes below 1 become 1, which also keeps the divisions below defined.
    WindowPlacement p{areaX, areaY, std::max(w, 1), std::max(h, 1), false};
    const int roomW = std::max(areaW - kFrameRoom / 4, 1), roomH = std::max(areaH - kFrameRoom, 1);
    if (p.width > roomW || p.height > roomH) {
        // One factor for both sides keeps the shape. 540x960 in a 1366x768 area has 1354x720 of
        // room: min(2.51, 0.75) gives 405x720, placed 480 right of the area's corner and 0 below
        // it.
        const double scale = std::min(double(roomW) / p.width, double(roomH) / p.height);
        p.width = std::max(1, int(p.width * scale));
        p.height = std::max(1, int(p.height * scale));
        p.shrunk = true;
    }
    // Window managers put the frame's corner there, so the frame is what is centred.
    p.x = areaX + std::max(0, (areaW - p.width) / 2);
    // A 960 high window in 1080 starts (1080 - 960 - 48) / 2 = 36 down. The clamp matters in areas
    // smaller than the frame room, where the difference is negative.
    p.y = areaY + std::max(0, (areaH - p.height - kFrameRoom) / 2);
    return p;
}

Window::~Window() {
    // The context goes before the window it was made for, and the video subsystem last.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::SetSize(int width, int height) {
    if (!window_ || width < 1 || height < 1) return false;
    SDL_SetWindowSize(window_, width, height);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // A window manager may clamp the size to the desktop; the window keeps what it got.
    return w > 0 && h > 0;
}

// Asks the context current on the calling thread. Adaptive vsync, reported as -1, counts as
// waiting.
bool Window::WaitsForVsync() const { return SDL_GL_GetSwapInterval() != 0; }

// The desktop full screen flag contains this bit, so both kinds of full screen count.
bool Window::IsFullscreen() const { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

int Window::Width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}
int Window::Height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}
int Window::DrawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}
int Window::DrawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void Window::Swap() {
    const Uint64 start = SDL_GetPerformanceCounter();
    SDL_GL_SwapWindow(window_);
    lastSwapSeconds_ = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    // Marked once per window, after its first swap has returned.
    if (!swapped_) marks::Mark("first-frame");
    swapped_ = true;
}

Image Window::ReadPixels() const {
    Image img;
    img.width = DrawableWidth();
    img.height = DrawableHeight();
    if (img.width <= 0 || img.height <= 0) return {};
    // Widened before multiplying, so the product isn't computed in int. 540x960 takes 2,073,600
    // bytes.
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    // Needs this window's context current. The read binding and the pack alignment stay changed
    // afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // GL hands over the bottom row first.
    FlipRows(img.rgba.data(), img.width, img.height, 4);
    // The screen is opaque whatever the passes left in the alpha channel.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// Qualified because the member of the same name hides the free function.
bool Window::SavePng(const std::string& path) const { return engine::SavePng(ReadPixels(), path); }

}  // namespace engine
