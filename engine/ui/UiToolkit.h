// The UI toolkit's component types, registered by name for templates and scenes.
#pragma once

namespace engine::ui {

// "Canvas", "RectTransform", "Image", "Label", "Button", "HandlerTable", "ScrollArea", "TextInput",
// "OpacityGroup", "UIEventSystem". Safe to call more than once.
void RegisterUiToolkitComponents();

}  // namespace engine::ui
