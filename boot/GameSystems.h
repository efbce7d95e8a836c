// The engine systems a running game needs, made and torn down in the right order.
#pragma once

#include <memory>

namespace engine {
class World;
class Window;
class Renderer;
}  // namespace engine

namespace boot {

class GameSystems {
public:
    // `window` may be null (headless): nothing is drawn then.
    GameSystems(engine::World& world, engine::Window* window);
    ~GameSystems();
    // After a frame: draw it and show it.
    void Present();
    void Shutdown();

private:
    engine::World& world_;
    engine::Window* window_;
    std::unique_ptr<engine::Renderer> renderer_;
};

}  // namespace boot
