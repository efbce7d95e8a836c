#include "boot/AppBootstrap.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace boot {

using namespace engine;

namespace {

class AppBootstrap final : public Component {
public:
    Routine Run() {
        World& world = GetWorld();
        auto op = world.LoadSceneAsync("Game");
        if (!op) co_return;
        co_await op;
        world.SetActiveScene(op->GetScene());
        log::Info("[App]", "main scene loaded");
    }
};

}  // namespace

void StartMainScene(World& world) {
    Node* node = world.CreateNode("AppBootstrap");
    world.DontDestroyOnLoad(node);
    auto* boot = node->AddComponent<AppBootstrap>();
    boot->StartRoutine(boot->Run());
}

}  // namespace boot
