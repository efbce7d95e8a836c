// The engine systems a running game needs, made and torn down in the right order: physics, text and
// sprites for the UI, sound, and (with a window) the scene and UI renderers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "boot/StartupWatch.h"
#include "engine/audio/AudioDevice.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/text/EmojiAtlas.h"
#include "engine/text/TextEngine.h"

namespace engine {
class World;
class Window;
class SceneRenderer;
namespace ui {
class UIRenderer;
}
}  // namespace engine

namespace boot {

class GameSystems {
public:
    // `window` may be null (headless): everything runs but nothing is drawn.
    GameSystems(engine::World& world, engine::Window* window);
    ~GameSystems();
    GameSystems(const GameSystems&) = delete;
    GameSystems& operator=(const GameSystems&) = delete;

    // Before a frame: its picture goes to these files (the first one; a frame has one picture).
    void RequestScreenshots(const std::vector<std::string>& paths);
    // How long a frame of a loop on the real clock kept it busy (not its wait for the next frame):
    // the render quality follows it.
    void FrameSpent(double seconds);
    // The loop will report its frames (real clock, a window): the quality starts low and climbs.
    void StartAdaptiveQuality();
    // The application went to the background (or came back): sound stops with it.
    void SetPaused(bool paused);
    // Renderers go while the GL context and the world still exist.
    void Shutdown();

    engine::PhysicsWorld& Physics() { return physics_; }
    engine::TextEngine& Text() { return text_; }

private:
    void SetUpText();

    engine::World& world_;
    engine::Window* window_;
    engine::PhysicsWorld physics_;
    engine::TextEngine text_;
    engine::EmojiAtlas atlas_;
    engine::AudioDevice audio_;
    std::unique_ptr<engine::SceneRenderer> scene_;
    std::unique_ptr<engine::ui::UIRenderer> ui_;
    std::unique_ptr<StartupWatch> watch_;
};

}  // namespace boot
