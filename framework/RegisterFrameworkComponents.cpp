/*
 * Makes PointerRelay known to the shared component registry under its name.
 */
#include "framework/RegisterFrameworkComponents.h"

#include "engine/core/Registry.h"
#include "framework/PointerRelay.h"

void RegisterFrameworkComponents() {
    engine::ComponentRegistry::Instance().Add<Base::PointerRelay>("PointerRelay");
}
