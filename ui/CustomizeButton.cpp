/*
 * Paints a button for one of two states, using the state as an index into lists of sprites and
 * colours. SetEnable stores the state, swaps sprites and calls ApplyColors; a theme change calls
 * ApplyColors again for the stored state. A new icon sprite only marks the button dirty, and
 * LateUpdate then resizes the icon once.
 */
#include "ui/CustomizeButton.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/EventListener.h"

void CustomizeButton::Fields(engine::FieldVisitor& v) {
    v.Field("CustomButton", CustomButton);
    v.Field("ButtonIcon", ButtonIcon);
    v.Field("statusIcon", statusIcon);
    v.Field("statusColor", statusColor);
    v.Field("sttColor", sttColor);
    v.Field("sttColorID", sttColorID);
    v.Field("ButtonText", ButtonText);
    v.Field("sttTextColorID", sttTextColorID);
    v.Field("sttTextColor", sttTextColor);
    v.Field("enable", enable);
}

void CustomizeButton::Start() {
    if (auto* hub = EventListener::Instance()) hub->ThemeChangeEvents.Add(this, &CustomizeButton::ApplyColors);
}

void CustomizeButton::OnDestroy() {
    // Must name the same object and method as Start, or the hub would keep an entry for a
    // destroyed button.
    if (auto* hub = EventListener::Instance()) hub->ThemeChangeEvents.Remove(this, &CustomizeButton::ApplyColors);
}

void CustomizeButton::ApplyColors() {
    const size_t index = size_t(enable ? BUTTON_STATUS::ACTIVE : BUTTON_STATUS::INACTIVE);
    ThemeController* theme = ThemeController::Instance();
    // With two or more background sprites the state is shown by SetEnable's swap, so the tint is
    // left alone. Otherwise the palette comes first, then sttColor: for INACTIVE, index 1, a
    // one-entry sttColorID falls through to sttColor[1] even while a theme exists.
    if (engine::ui::Image* bg = CustomButton.Get(); bg && statusColor.size() <= 1) {
        if (theme && index < sttColorID.size())
            bg->SetColor(theme->getColorByID(sttColorID[index]));
        else if (index < sttColor.size())
            bg->SetColor(sttColor[index]);
        else
            engine::log::Warning("[CustomizeButton]", GetNode()->Name() + ": no colour for this state; unchanged");
    }
    if (engine::ui::Label* text = ButtonText.Get()) {
        if (theme && index < sttTextColorID.size())
            text->SetColor(theme->getColorByID(sttTextColorID[index]));
        else if (index < sttTextColor.size())
            text->SetColor(sttTextColor[index]);
    }
}

void CustomizeButton::SetEnable(bool on) {
    // Stored first because ApplyColors reads the state from this field, not from an argument.
    enable = on;
    const size_t index = size_t(on ? BUTTON_STATUS::ACTIVE : BUTTON_STATUS::INACTIVE);
    // The index is 0 or 1, so a size above 1 is all the bounds check needed.
    if (engine::ui::Image* bg = CustomButton.Get(); bg && statusColor.size() > 1) bg->SetSprite(statusColor[index]);
    ApplyColors();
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
    // Passes itself, so one handler can serve several buttons and tell them apart.
    if (pressedAction) pressedAction(this);
}

void CustomizeButton::LateUpdate() {
    if (!isDirty) return;
    // After this frame's updates, so the last sprite set this frame decides the size.
    if (engine::ui::Image* icon = ButtonIcon.Get()) icon->SetNativeSize();
    isDirty = false;
}
