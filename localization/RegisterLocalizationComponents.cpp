/*
 * Registers the component types for texts, fonts and themes with the engine's shared registry,
 * each under a string equal to its class name. Nothing registers itself, so
 * RegisterLocalizationComponents has to run before anything looks these names up.
 */
#include "localization/RegisterLocalizationComponents.h"

#include "engine/core/Registry.h"
#include "localization/AutoLoadFont.h"
#include "localization/AutoLoadLocalization.h"
#include "localization/Localization.h"
#include "localization/ThemeColor.h"
#include "localization/ThemeController.h"
#include "localization/ThemeImage.h"

void RegisterLocalizationComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Add<Localization>("Localization");
    r.Add<AutoLoadLocalizationUGUI>("AutoLoadLocalizationUGUI");
    r.Add<AutoLoadLocalization>("AutoLoadLocalization");
    r.Add<CalculatorQuestionLocalization>("CalculatorQuestionLocalization");
    r.Add<AutoLoadFontUGUI>("AutoLoadFontUGUI");
    r.Add<AutoLoadFont>("AutoLoadFont");
    r.Add<ThemeController>("ThemeController");
    r.Add<ThemeColor>("ThemeColor");
    r.Add<ThemeImage>("ThemeImage");
}
