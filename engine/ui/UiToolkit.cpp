/*
 * Ties each UI component type to the name under which the component registry knows it.
 */
#include "engine/ui/UiToolkit.h"

#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FitToText.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollArea.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UIEventSystem.h"

namespace engine::ui {

// The strings are what templates and scenes refer to, so renaming one breaks data that uses the
// old name, even if the C++ class keeps its own. A new component type needs its own line here to
// be found by name.
void RegisterUiToolkitComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Add<Canvas>("Canvas");
    r.Add<RectTransform>("RectTransform");
    r.Add<Image>("Image");
    r.Add<Label>("Label");
    r.Add<FitToText>("FitToText");
    r.Add<Button>("Button");
    r.Add<HandlerTable>("HandlerTable");
    r.Add<ScrollArea>("ScrollArea");
    r.Add<TextInput>("TextInput");
    r.Add<OpacityGroup>("OpacityGroup");
    r.Add<UIEventSystem>("UIEventSystem");
}

}  // namespace engine::ui
