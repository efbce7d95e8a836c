#include "boot/GameSession.h"

#include "boot/ProjectSettings.h"
#include "engine/console/LogBuffer.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/PlayArea.h"
#include "engine/render/Window.h"
#include "engine/store/KeyValueStore.h"

namespace boot {

GameSession::GameSession(engine::Window* window, engine::Vec2 screen) {
    // The tester's console shows every log line of the run.
    engine::console::LogBuffer::Shared().CaptureEngineLog();
    ApplyProjectSettings(world_);
    systems_ = std::make_unique<GameSystems>(world_, window);
    // The game's screen is the play area of the window (or of the screen a headless run imagines).
    if (window) screen = {float(window->Width()), float(window->Height())};
    const engine::PlayArea area = engine::FitPlayArea(screen.x, screen.y);
    world_.GetInput().SetScreenSize({area.width, area.height});
    // The boot scene (build index 0) brings up everything else.
    if (world_.BuildList().empty() || !world_.LoadSceneAsync(world_.BuildList().front()))
        engine::log::Error("[App]", "no boot scene in the build list; nothing starts");
}

GameSession::~GameSession() { systems_->Shutdown(); }

void OpenDataFolder(const std::string& dir) {
    engine::paths::SetDataDir(dir);
    engine::KeyValueStore::SetDefault(
        engine::KeyValueStore::Open(engine::paths::InDataDir(std::string(engine::KeyValueStore::kFileName))));
}

}  // namespace boot
