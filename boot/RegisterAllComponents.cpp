#include "boot/RegisterAllComponents.h"

#include "engine/anim/RegisterAnimComponents.h"
#include "engine/physics/RegisterPhysics.h"
#include "engine/scene/RegisterSceneComponents.h"
#include "engine/ui/UiToolkit.h"
#include "framework/RegisterFrameworkComponents.h"
#include "game/RegisterGameComponents.h"
#include "services/RegisterServicesComponents.h"
#include "ui/RegisterUiComponents.h"

namespace boot {

void RegisterAllComponents() {
    engine::RegisterPhysicsComponents();
    engine::RegisterSceneComponents();
    engine::RegisterAnimComponents();
    engine::ui::RegisterUiToolkitComponents();
    Orvex::RegisterServicesComponents();
    RegisterFrameworkComponents();
    RegisterGameComponents();
    RegisterUiComponents();
}

}  // namespace boot
