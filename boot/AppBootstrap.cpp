#include "boot/AppBootstrap.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/Game.h"
#include "game/GameManager.h"
#include "localization/Localization.h"
#include "services/GameApplication.h"

namespace boot {

using namespace engine;

namespace {

// Brings the game up the way the boot scene will: services, saved progress, then the host's start-up.
class AppBootstrap final : public Component {
public:
    Routine Run() {
        World& world = GetWorld();
        auto op = world.LoadSceneAsync("Game");
        if (!op) co_return;
        co_await op;
        world.SetActiveScene(op->GetScene());
        // Before the services, whose banner is the first label on screen.
        if (Localization* first = Localization::Instance()) {
            first->Initialize();
            Ref<Localization> loc(first);
            while (loc && loc->IsLoading()) co_await NextFrame{};
        }
        if (auto* app = Orvex::GameApplication::Instance()) app->Load(Orvex::GameApplicationLoadingConfig{});
        if (auto* gm = GameManager::Instance()) {
            gm->OnCheckSetupAds();
            gm->LoadData();
        }
        Game* game = Game::Instance();
        if (!game) {
            log::Error("[App]", "the main scene has no Game host; nothing to play");
            co_return;
        }
        co_await game->StartRoutine(game->Startup());
        log::Info("[App]", "start-up done");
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
