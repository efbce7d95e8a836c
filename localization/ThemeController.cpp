/*
 * Holds the dark or light choice and answers colour lookups from the matching palette. Awake
 * restores the choice from storage, and the setter changes and stores it without telling anyone,
 * so the caller has to announce the change.
 */
#include "localization/ThemeController.h"

#include "engine/core/Fields.h"
#include "storage/OfflineData.h"

void ThemeController::Fields(engine::FieldVisitor& v) {
    v.Field("DarkColor", DarkColor);
    v.Field("LightColor", LightColor);
}

void ThemeController::Awake() {
    SingletonMonoBehavior<ThemeController>::Awake();
    if (Instance() != this) return;
    // Read at creation, before any theme component applies itself.
    themeDark = !Orvex::OfflineData::GetBool(OFFLINETHEMESDARKETTING, false);
}

void ThemeController::IsDarkTheme(bool value) {
    themeDark = value;
    // Stored inverted: dark writes false, which is also Awake's default when nothing is stored, so
    // a first start is dark.
    Orvex::OfflineData::SetBool(OFFLINETHEMESDARKETTING, !value);
}

engine::Color ThemeController::getColorByID(int color) const {
    const std::vector<engine::Color>& palette = themeDark ? DarkColor : LightColor;
    if (palette.empty()) return engine::Color::White();
    // With three colours, index 2 gives the third, while 3 and -1 both give the first.
    return color >= 0 && static_cast<size_t>(color) < palette.size() ? palette[static_cast<size_t>(color)] : palette[0];
}

engine::Color ThemeController::getColorByID(ThemeColorID color) const { return getColorByID(static_cast<int>(color)); }

bool ThemeController::HasColor(ThemeColorID color) const {
    const std::vector<engine::Color>& palette = themeDark ? DarkColor : LightColor;
    return static_cast<int>(color) >= 0 && static_cast<size_t>(color) < palette.size();
}
