/*
 * Adds the game folder's component types to the shared registry under fixed names, then has the
 * console add its own, all in one call.
 */
#include "game/RegisterGameComponents.h"

#include "engine/core/Registry.h"
#include "engine/console/Console.h"
#include "game/DebugView.h"
#include "game/EventListener.h"
#include "game/Game.h"
#include "game/GameManager.h"

void RegisterGameComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Add<Game>("Game");
    r.Add<EventListener>("EventListener");
    r.Add<GameManager>("GameManager");
    r.Add<DebugView>("DebugView");
    engine::console::RegisterConsoleComponents();
}
