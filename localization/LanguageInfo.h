// One language's entry in the language table: its code, where its font comes from, the label
// sizes of its eight size classes and the picture the language picker shows for it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Fields.h"
#include "engine/math/Math.h"
#include "engine/text/FontLibrary.h"

// Text size class of a label.
enum class FONT_SIZE : int32_t {
    SUPER_LARGE = 0,
    VERY_LARGE = 1,
    LARGE = 2,
    MEDIUM_LARGE = 3,
    MEDIUM = 4,
    MEDIUM_SMALL = 5,
    SMALL = 6,
    VERY_SMALL = 7,
};

// A label font: the name labels know it by (a registered font chain) and the font it opened.
struct TextFont {
    std::string name;
    engine::FontId id = engine::kNoFont;
    explicit operator bool() const { return !name.empty(); }
    void Fields(engine::FieldVisitor& v) { v.Field("name", name); }
};

// How a label's glyphs are drawn: plain, or with an outline of a width (canvas units) and colour.
struct TextMaterial {
    std::string name;
    float outlineWidth = 0;
    engine::Color outlineColor = engine::Color::Black();
    explicit operator bool() const { return !name.empty(); }
    void Fields(engine::FieldVisitor& v) {
        v.Field("name", name);
        v.Field("outlineWidth", outlineWidth);
        v.Field("outlineColor", outlineColor);
    }
};

struct LanguageInfo {
    std::string Name;
    // Languages with their own font package: the package in the packaged files and the font in it.
    std::string bundlePath;
    std::string fontPath;
    std::string outlineMaterialPath;
    // Set in the table for the languages whose font ships as a plain file; taken from the package for
    // the others while their language is loaded.
    TextFont RegularFont;
    TextMaterial RegularMaterial;
    TextMaterial OutlineMaterial;
    int SuperLargeFontSize = 105;
    int VeryLargeFontSize = 85;
    int LargeFontSize = 70;
    int LargeMediumFontSize = 60;
    int MediumFontSize = 50;
    int MediumSmallFontSize = 45;
    int SmallFontSize = 40;
    int VerySmallFontSize = 35;
    // The picture the language picker and the settings view show for the language.
    std::string languageSprite;
    // The language's own name in its own script ("日本語"), written on its picker button.
    std::string nativeName;
    // Shaping hints for the language's text (BCP 47, e.g. "ja", "ar").
    std::string textLanguage;

    // The size of a class; MEDIUM and anything outside the enumeration give MediumFontSize.
    int GetSize(FONT_SIZE size) const;

    void Fields(engine::FieldVisitor& v);
};
