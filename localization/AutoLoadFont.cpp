/*
 * Copies the current language's font, outline and, for interface labels, size from Localization
 * onto a label. Start subscribes each component to the language event and OnDestroy unsubscribes
 * it, while enabling runs the same refresh directly. Until a language is current the refresh
 * returns early and leaves the label as it was.
 */
#include "localization/AutoLoadFont.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/scene/WorldLabel.h"
#include "engine/ui/Label.h"
#include "game/EventListener.h"
#include "localization/Localization.h"
#include "localization/ThemeColor.h"

namespace {

// Null without an instance and also before the first language is chosen, so callers need one check
// for both.
const LanguageInfo* Current() {
    Localization* loc = Localization::Instance();
    return loc ? loc->CurrentLanguageInfo() : nullptr;
}

}  // namespace

void AutoLoadFontUGUI::Fields(engine::FieldVisitor& v) {
    v.Field("UpdateText", UpdateText);
    v.Field("IsOutlineText", IsOutlineText);
    v.Field("fontSize", fontSize);
    v.Field("ShouldUpdateFontSize", ShouldUpdateFontSize);
}

void AutoLoadFontUGUI::Start() {
    // Without a hub the label is refreshed only when it is enabled.
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Add(this, &AutoLoadFontUGUI::OnLanguageChanged);
}

void AutoLoadFontUGUI::OnDestroy() {
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Remove(this, &AutoLoadFontUGUI::OnLanguageChanged);
}

void AutoLoadFontUGUI::OnLanguageChanged() {
    const LanguageInfo* info = Current();
    if (!info || !UpdateText) return;
    UpdateText->SetFont(info->RegularFont.name);
    const TextMaterial& m = IsOutlineText ? info->OutlineMaterial : info->RegularMaterial;
    // A material without a name is unset and leaves the label's outline alone. A named one of
    // width 0 is still applied, which clears the outline of the language before.
    if (m) UpdateText->SetOutline(m.outlineWidth, m.outlineColor);
    // A themed text keeps its theme's outline colour through a change of language.
    for (const auto& c : UpdateText->GetNode()->Components())
        if (auto* themed = dynamic_cast<ThemeColor*>(c.get()); themed && c->IsAlive() && themed->txtTheme == UpdateText.Get())
            themed->ApplyTheme();
    // The same class can give a different size in each language; MEDIUM is 50 unless the entry
    // says otherwise.
    if (ShouldUpdateFontSize) UpdateText->SetFontSize(static_cast<float>(info->GetSize(fontSize)));
}

void AutoLoadFont::Fields(engine::FieldVisitor& v) {
    v.Field("UpdateText", UpdateText);
    v.Field("IsOutlineText", IsOutlineText);
}

void AutoLoadFont::Start() {
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Add(this, &AutoLoadFont::OnLanguageChanged);
}

void AutoLoadFont::OnDestroy() {
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Remove(this, &AutoLoadFont::OnLanguageChanged);
}

void AutoLoadFont::OnLanguageChanged() {
    // A label found here is kept, so later refreshes skip the search.
    if (!UpdateText) UpdateText = GetNode()->GetComponent<engine::WorldLabel>();
    const LanguageInfo* info = Current();
    if (!info || !UpdateText) return;
    if (info->RegularFont) UpdateText->font = info->RegularFont.name;
    const TextMaterial& m = IsOutlineText ? info->OutlineMaterial : info->RegularMaterial;
    // World labels take a whole-number width, so 2.4 becomes 2 and 2.5 becomes 3; the colour is
    // not carried over.
    if (m) UpdateText->outline = static_cast<int>(std::lround(m.outlineWidth));
}
