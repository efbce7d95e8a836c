#include "ui/RegisterUiComponents.h"

#include "engine/anim/RegisterAnimComponents.h"
#include "localization/RegisterLocalizationComponents.h"
#include "engine/core/Registry.h"
#include "engine/ui/UiToolkit.h"
#include "ui/CustomizeButton.h"
#include "ui/UIManager.h"
#include "ui/UIView.h"

void RegisterUiComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Add<UIManager>("UIManager");
    r.Add<UIView>("UIView");
    r.Add<CustomizeButton>("CustomizeButton");
    // View templates are built from the toolkit's and the animator's types.
    engine::ui::RegisterUiToolkitComponents();
    engine::RegisterAnimComponents();
    // Every view template carries the text and theme components.
    RegisterLocalizationComponents();
}
