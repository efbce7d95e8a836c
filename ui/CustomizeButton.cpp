#include "ui/CustomizeButton.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Image.h"

void CustomizeButton::Fields(engine::FieldVisitor& v) {
    v.Field("CustomButton", CustomButton);
    v.Field("ButtonIcon", ButtonIcon);
    v.Field("statusIcon", statusIcon);
    v.Field("statusColor", statusColor);
    v.Field("sttColor", sttColor);
    v.Field("enable", enable);
}

void CustomizeButton::SetEnable(bool on) {
    enable = on;
    const size_t index = size_t(on ? BUTTON_STATUS::ACTIVE : BUTTON_STATUS::INACTIVE);
    if (engine::ui::Image* bg = CustomButton.Get()) {
        if (statusColor.size() > 1)
            bg->SetSprite(statusColor[index]);
        else if (index < sttColor.size())
            bg->SetColor(sttColor[index]);
        else
            engine::log::Warning("[CustomizeButton]", GetNode()->Name() + ": no colour for this state; unchanged");
    }
    if (engine::ui::Image* icon = ButtonIcon.Get()) {
        if (index < statusIcon.size()) {
            icon->SetSprite(statusIcon[index]);
            isDirty = true;
        } else {
            engine::log::Warning("[CustomizeButton]", GetNode()->Name() + ": no icon for this state; unchanged");
        }
    }
}

void CustomizeButton::OnButtonPressed() {
    if (pressedAction) pressedAction(this);
}

void CustomizeButton::LateUpdate() {
    if (!isDirty) return;
    // After this frame's updates, so the last sprite set this frame decides the size.
    if (engine::ui::Image* icon = ButtonIcon.Get()) icon->SetNativeSize();
    isDirty = false;
}
