/*
 * Calls the registration function of each module in turn, the engine's modules first and the boot
 * components last. RegisterBootComponents, for one, adds its types to the shared ComponentRegistry
 * by name, so this has to run before a scene that names them is loaded.
 */
#include "boot/RegisterAllComponents.h"

#include "audio/RegisterAudioComponents.h"
#include "boot/RegisterBootComponents.h"
#include "engine/anim/RegisterAnimComponents.h"
#include "engine/physics/RegisterPhysics.h"
#include "engine/scene/RegisterSceneComponents.h"
#include "engine/ui/UiToolkit.h"
#include "framework/RegisterFrameworkComponents.h"
#include "game/RegisterGameComponents.h"
#include "gameplay/RegisterGameplayComponents.h"
#include "localization/RegisterLocalizationComponents.h"
#include "services/RegisterServicesComponents.h"
#include "ui/RegisterUiComponents.h"
#include "ui/RegisterViewComponents.h"

namespace boot {

void RegisterAllComponents() {
    // A new module's registration function needs a call in this list for its types to be found.
    engine::RegisterPhysicsComponents();
    engine::RegisterSceneComponents();
    engine::RegisterAnimComponents();
    engine::ui::RegisterUiToolkitComponents();
    Orvex::RegisterServicesComponents();
    RegisterFrameworkComponents();
    RegisterGameComponents();
    RegisterUiComponents();
    RegisterViewComponents();
    RegisterGameplayComponents();
    RegisterAudioComponents();
    RegisterLocalizationComponents();
    RegisterBootComponents();
}

}  // namespace boot
