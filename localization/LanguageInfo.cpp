/*
 * Turns a label's size class into this language's font size, and names the entry's fields for
 * reading the language table. The names passed to the visitor are the keys of the table, so
 * renaming one also means changing the data.
 */
#include "localization/LanguageInfo.h"

int LanguageInfo::GetSize(FONT_SIZE size) const {
    switch (size) {
        case FONT_SIZE::SUPER_LARGE: return SuperLargeFontSize;
        case FONT_SIZE::VERY_LARGE: return VeryLargeFontSize;
        case FONT_SIZE::LARGE: return LargeFontSize;
        // The words are swapped between the class and the field: MEDIUM_LARGE reads
        // LargeMediumFontSize, 60 by default, between LARGE at 70 and MEDIUM at 50.
        case FONT_SIZE::MEDIUM_LARGE: return LargeMediumFontSize;
        case FONT_SIZE::MEDIUM_SMALL: return MediumSmallFontSize;
        case FONT_SIZE::SMALL: return SmallFontSize;
        case FONT_SIZE::VERY_SMALL: return VerySmallFontSize;
        case FONT_SIZE::MEDIUM:
        default: return MediumFontSize;
    }
}

void LanguageInfo::Fields(engine::FieldVisitor& v) {
    v.Field("Name", Name);
    v.Field("bundlePath", bundlePath);
    v.Field("fontPath", fontPath);
    v.Field("outlineMaterialPath", outlineMaterialPath);
    // Only the font's name is read. Its id stays unset until Localization opens the font.
    v.Field("RegularFont", RegularFont);
    v.Field("RegularMaterial", RegularMaterial);
    v.Field("OutlineMaterial", OutlineMaterial);
    v.Field("SuperLargeFontSize", SuperLargeFontSize);
    v.Field("VeryLargeFontSize", VeryLargeFontSize);
    v.Field("LargeFontSize", LargeFontSize);
    v.Field("LargeMediumFontSize", LargeMediumFontSize);
    v.Field("MediumFontSize", MediumFontSize);
    v.Field("MediumSmallFontSize", MediumSmallFontSize);
    v.Field("SmallFontSize", SmallFontSize);
    v.Field("VerySmallFontSize", VerySmallFontSize);
    v.Field("languageSprite", languageSprite);
    v.Field("nativeName", nativeName);
    v.Field("textLanguage", textLanguage);
}
