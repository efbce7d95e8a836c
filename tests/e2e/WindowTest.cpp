// The window: its own keys as the platform queue delivers them (F11 and Alt+Enter switch desktop full
// screen and back; a plain Enter, a held key's repeats and Escape do not), and where it opens.
#include <gtest/gtest.h>

#include "tests/engine/render/GlFixture.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "engine/core/SdlEvents.h"
#include "engine/core/World.h"
#include "engine/render/Window.h"

namespace {

TEST(WindowKeys, F11AndAltEnterSwitchFullScreenAndNothingElseDoes) {
    auto window = engine::test::OffscreenWindow(320, 480);
    if (!window) GTEST_SKIP() << "no GL context available";
    engine::World world;
    // Sends a key through the real SDL queue, addressed to this window by its ID, and pumps at
    // once, so the result returned belongs to this press.
    auto press = [&](SDL_Keycode key, Uint16 mod, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window->Native());
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        return engine::PumpSdlEvents(world);
    };
    // The steps form one sequence, each starting in the mode the last one left. F11 enters full
    // screen, its repeat, Enter and Escape leave it on, left Alt+Enter turns it off, right Alt
    // with the keypad Enter turns it on, and F11 turns it off. The last step must end windowed for
    // the size checks below.
    struct Step {
        SDL_Keycode key;
        Uint16 mod;
        bool repeat;
        bool changes;
        bool fullscreenAfter;
    } steps[] = {
        {SDLK_F11, KMOD_NONE, false, true, true},       {SDLK_F11, KMOD_NONE, true, false, true},
        {SDLK_RETURN, KMOD_NONE, false, false, true},   {SDLK_ESCAPE, KMOD_NONE, false, false, true},
        {SDLK_RETURN, KMOD_LALT, false, true, false},   {SDLK_KP_ENTER, KMOD_RALT, false, true, true},
        {SDLK_F11, KMOD_NONE, false, true, false},
    };
    ASSERT_FALSE(window->IsFullscreen());
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        const engine::PumpResult r = press(s.key, s.mod, s.repeat);
        EXPECT_EQ(r.fullscreenChanged, s.changes);
        // The reported mode is compared only when a change was reported; the window's own state is
        // compared after every step.
        if (r.fullscreenChanged) {
            EXPECT_EQ(r.fullscreen, s.fullscreenAfter);
        }
        EXPECT_EQ(window->IsFullscreen(), s.fullscreenAfter);
    }
    EXPECT_EQ(window->Width(), 320) << "leaving full screen gives the size back";
    EXPECT_EQ(window->Height(), 480);
}

}  // namespace

namespace {

TEST(WindowPlacement, ALargerWindowShrinksIntoTheUsableAreaKeepingItsShape) {
    struct Case {
        // The wanted window size, then the usable area's origin and size.
        int w, h, ax, ay, aw, ah;
        engine::WindowPlacement want;
    } cases[] = {
        {540, 960, 0, 0, 1920, 1080, {690, 36, 540, 960, false}},       // fits: centred, room for the frame
        {1080, 1920, 0, 0, 1280, 1024, {365, 0, 549, 976, true}},       // the 1024-pixel-high screen
        {1080, 1920, 0, 32, 1280, 992, {374, 32, 531, 944, true}},      // under a top panel
        {3000, 1000, 100, 0, 1920, 1080, {106, 198, 1908, 636, true}},  // too wide
    };
    // In the second case 48 of the 1024 pixels stay free for the frame, leaving a height of 976;
    // the width follows as 1080 * 976 / 1920 = 549, and x is (1280 - 549) / 2, cut to 365. In the
    // fourth the width is the limit: 1908 gives 1000 * 1908 / 3000 = 636, and the area's origin of
    // 100 moves x to 106.
    for (const Case& c : cases) {
        const engine::WindowPlacement p = engine::PlaceWindow(c.w, c.h, c.ax, c.ay, c.aw, c.ah);
        EXPECT_EQ(p.width, c.want.width) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.want.height) << c.w << "x" << c.h;
        EXPECT_EQ(p.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(p.shrunk, c.want.shrunk);
        // Equality is allowed: the second case gives 0 + 976 + 48 = 1024, exactly the area's
        // bottom.
        EXPECT_LE(p.y + p.height + 48, c.ay + c.ah) << "no room for the frame";
        EXPECT_GE(p.y, c.ay);
    }
}

}  // namespace
