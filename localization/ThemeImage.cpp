/*
 * Shows one of two sprites according to the theme controller's dark flag. ApplyTheme runs on
 * enabling and, between Start and OnDestroy, on each theme change the event hub announces; without
 * a controller or an image it does nothing.
 */
#include "localization/ThemeImage.h"

#include "engine/core/Fields.h"
#include "engine/ui/Image.h"
#include "game/EventListener.h"
#include "localization/ThemeController.h"

void ThemeImage::Fields(engine::FieldVisitor& v) {
    v.Field("themeImage", themeImage);
    v.Field("spDark", spDark);
    v.Field("spLight", spLight);
}

void ThemeImage::Start() {
    if (auto* hub = EventListener::Instance()) hub->ThemeChangeEvents.Add(this, &ThemeImage::ApplyTheme);
}

void ThemeImage::OnDestroy() {
    if (auto* hub = EventListener::Instance()) hub->ThemeChangeEvents.Remove(this, &ThemeImage::ApplyTheme);
}

void ThemeImage::ApplyTheme() {
    ThemeController* theme = ThemeController::Instance();
    if (!theme || !themeImage) return;
    themeImage->SetSprite(theme->IsDarkTheme() ? spDark : spLight);
}
