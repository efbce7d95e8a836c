// An offscreen window shared by the GL tests; skips them when no context can be had.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace engine::test {

// A window drawn by SDL's offscreen driver, without vsync or multisampling (exact pixels); null when
// no GL context can be had.
inline std::unique_ptr<Window> OffscreenWindow(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions opt;
    opt.offscreen = true;
    opt.width = width;
    opt.height = height;
    opt.vsync = false;
    opt.msaaSamples = 0;
    return Window::Create(opt);
}

class GlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window_ = OffscreenWindow(180, 320).release();
        if (window_) renderer_ = Renderer::Create().release();
    }
    static void TearDownTestSuite() {
        delete renderer_;
        renderer_ = nullptr;
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!window_ || !renderer_) GTEST_SKIP() << "no GL context available (offscreen driver failed)";
        renderer_->SetViewport(window_->DrawableWidth(), window_->DrawableHeight());
    }
    static Window* window_;
    static Renderer* renderer_;
};

inline Window* GlTest::window_ = nullptr;
inline Renderer* GlTest::renderer_ = nullptr;

}  // namespace engine::test
