/*
 * Paints an image, a label or both with one colour of the current palette. Start subscribes
 * ApplyTheme to the event hub and OnDestroy removes it, while OnEnable applies the theme without
 * waiting for an announcement.
 */
#include "localization/ThemeColor.h"

#include "engine/core/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/EventListener.h"

void ThemeColor::Fields(engine::FieldVisitor& v) {
    v.Field("_colorID", _colorID);
    v.Field("_imgTheme", _imgTheme);
    v.Field("txtTheme", txtTheme);
}

void ThemeColor::Start() {
    if (auto* hub = EventListener::Instance()) hub->ThemeChangeEvents.Add(this, &ThemeColor::ApplyTheme);
}

void ThemeColor::OnDestroy() {
    if (auto* hub = EventListener::Instance()) hub->ThemeChangeEvents.Remove(this, &ThemeColor::ApplyTheme);
}

void ThemeColor::ApplyTheme() {
    ThemeController* theme = ThemeController::Instance();
    if (!theme) return;
    const engine::Color c = theme->getColorByID(_colorID);
    if (_imgTheme) _imgTheme->SetColor(c);
    if (!txtTheme) return;
    txtTheme->SetColor(c);
    // Asked for a missing index, getColorByID would return the first colour; with six colours,
    // OUTLINE (6) is absent and the label keeps its own outline.
    if (theme->HasColor(ThemeColorID::OUTLINE)) txtTheme->SetOutlineColor(theme->getColorByID(ThemeColorID::OUTLINE));
}
