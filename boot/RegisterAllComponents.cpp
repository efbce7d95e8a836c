#include "boot/RegisterAllComponents.h"

#include "engine/ui/Image.h"
#include "engine/core/Registry.h"

namespace boot {

void RegisterAllComponents() {
    engine::ComponentRegistry::Instance().Add<engine::ui::Image>("Image");
}

}  // namespace boot
