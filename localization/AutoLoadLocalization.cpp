/*
 * Looks up a text by identifier and writes it to a label, again on each language event and
 * whenever the component is enabled. The interface version can upper-case the text, and the world
 * version passes it through Compose, which the calculator version overrides to put its two numbers
 * in. The helpers for case and number formatting hold no component state, so other code can call
 * them too.
 */
#include "localization/AutoLoadLocalization.h"

#include <clocale>
#include <cstdio>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/scene/WorldLabel.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Label.h"
#include "game/EventListener.h"
#include "localization/Localization.h"
#include "services/Logger.h"

namespace {

// An empty string counts as blank too, because the search then finds nothing.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

std::string Decimal(float v) {
    char buf[32];
    // Six significant digits without trailing zeros: 1 gives "1", 2.5 gives "2.5", and 1234567
    // gives "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
    return buf;
}

}  // namespace

std::string ToUpperText(std::string_view text) {
    // Created once and kept for the life of the process. Naming the locale makes the result
    // independent of the user's settings; if it cannot be created, letters outside ASCII stay as
    // they are.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::u32string cps;
    engine::utf8::Decode(text, cps);
    std::string out;
    out.reserve(text.size());
    for (char32_t c : cps) {
        char32_t u = c;
        // ASCII needs no locale: 'a' is 97, and 97 - 32 is 65, 'A'. Each code point gives exactly
        // one, so a letter like "ß" is not expanded to two.
        if (c < 0x80) u = (c >= 'a' && c <= 'z') ? c - 32 : c;
        else if (utf8) u = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8));
        engine::utf8::Append(u, out);
    }
    return out;
}

std::string FormatTwoNumbers(std::string_view format, float first, float second) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // The length test keeps the look-ahead inside the text. "{0} in {1}" with 12 and 3 gives
        // "12 in 3", while "{2}" or an unfinished "{0" is copied unchanged.
        if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' &&
            (format[i + 1] == '0' || format[i + 1] == '1')) {
            out += Decimal(format[i + 1] == '0' ? first : second);
            // Moves to the closing brace, and the loop's own step then passes it. Inserted numbers
            // are not scanned again.
            i += 2;
        } else {
            out += format[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------- AutoLoadLocalizationUGUI

void AutoLoadLocalizationUGUI::Fields(engine::FieldVisitor& v) {
    v.Field("String_ID", String_ID);
    v.Field("UpdateText", UpdateText);
    v.Field("isUpperCase", isUpperCase);
}

void AutoLoadLocalizationUGUI::Start() {
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Add(this, &AutoLoadLocalizationUGUI::OnLanguageChanged);
}

void AutoLoadLocalizationUGUI::OnDestroy() {
    if (auto* hub = EventListener::Instance())
        hub->LanguageChangedEvents.Remove(this, &AutoLoadLocalizationUGUI::OnLanguageChanged);
}

void AutoLoadLocalizationUGUI::OnLanguageChanged() {
    // An unknown identifier comes back as itself, so the label shows the identifier instead of
    // staying empty.
    std::string text = Localization::GetTextWithID(String_ID);
    if (!UpdateText) {
        Orvex::Logger::Warning("Missing update text for object: " + GetNode()->Name(), "[Orvex]");
        // A label found on the same node is kept, so the warning does not repeat; if there is
        // none, each refresh warns again.
        UpdateText = GetNode()->GetComponent<engine::ui::Label>();
    }
    // A blank translation leaves the label's earlier text in place.
    if (Blank(text) || !UpdateText) return;
    if (isUpperCase) text = ToUpperText(text);
    UpdateText->SetText(text);
}

// ---------------------------------------------------------------- AutoLoadLocalization

void AutoLoadLocalization::Fields(engine::FieldVisitor& v) {
    v.Field("String_ID", String_ID);
    v.Field("UpdateText", UpdateText);
}

void AutoLoadLocalization::Start() {
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Add(this, &AutoLoadLocalization::OnLanguageChanged);
}

void AutoLoadLocalization::OnDestroy() {
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Remove(this, &AutoLoadLocalization::OnLanguageChanged);
}

void AutoLoadLocalization::OnLanguageChanged() {
    // Compose runs before the blank test, so the test judges the text as it would be shown.
    std::string text = Compose(Localization::GetTextWithID(String_ID));
    if (!UpdateText) {
        Orvex::Logger::Warning("Missing update text for object: " + GetNode()->Name(), "[Orvex]");
        UpdateText = GetNode()->GetComponent<engine::WorldLabel>();
    }
    if (Blank(text) || !UpdateText) return;
    UpdateText->SetText(std::move(text));
}

// ---------------------------------------------------------------- CalculatorQuestionLocalization

void CalculatorQuestionLocalization::Fields(engine::FieldVisitor& v) {
    // The base fields must be visited as well, or the identifier and the label would not be
    // loaded.
    AutoLoadLocalization::Fields(v);
    v.Field("result", result);
    v.Field("steps", steps);
}

// Changing result or steps does not redraw the label; the new numbers appear at the next refresh.
std::string CalculatorQuestionLocalization::Compose(std::string text) { return FormatTwoNumbers(text, result, steps); }
