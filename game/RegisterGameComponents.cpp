#include "game/RegisterGameComponents.h"

#include "engine/core/Registry.h"
#include "game/EventListener.h"
#include "game/Game.h"
#include "game/GameManager.h"

void RegisterGameComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Add<Game>("Game");
    r.Add<EventListener>("EventListener");
    r.Add<GameManager>("GameManager");
}
