#include "boot/GameSystems.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace boot {

using namespace engine;

GameSystems::GameSystems(World& world, Window* window) : world_(world), window_(window) {
    if (window_) renderer_ = Renderer::Create();
}

GameSystems::~GameSystems() { Shutdown(); }

void GameSystems::Present() {
    if (!window_ || !renderer_) return;
    renderer_->SetViewport(window_->DrawableWidth(), window_->DrawableHeight());
    renderer_->SetClearColor({0.16f, 0.18f, 0.26f, 1});
    renderer_->BeginFrame(Camera{}, DirectionalLight{});
    renderer_->DrawFrame();
    window_->Swap();
}

void GameSystems::Shutdown() { renderer_.reset(); }

}  // namespace boot
