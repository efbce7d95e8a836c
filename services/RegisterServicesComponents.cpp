/*
 * Adds the services' component types to the engine's registry. Scenes and templates refer to these
 * strings, so changing one breaks the data that uses it.
 */
#include "services/RegisterServicesComponents.h"

#include "engine/core/Registry.h"
#include "services/BasicEvent.h"
#include "services/GameApplication.h"
#include "services/OrvexHelperCallback.h"
#include "services/ads/AdView.h"

namespace Orvex {

void RegisterServicesComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Add<GameApplication>("GameApplication");
    registry.Add<BasicEvent>("BasicEvent");
    registry.Add<OrvexHelperCallback>("OrvexHelperCallback");
    registry.Add<AdView>("AdView");
}

}  // namespace Orvex
