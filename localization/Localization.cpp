/*
 * Switches the game's language: it picks the table entry, stores the choice, opens the font and
 * fills the static text table. LoadLanguage clears the old language and sets the new one, then the
 * Loading routine handles font and texts and calls back at the end of a frame. The current entry
 * is a pointer into the shared table, and package fonts write their names and ids into that entry
 * while in use. Fonts left behind wait in a queue until unused assets are released.
 */
#include "localization/Localization.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/UIResources.h"
#include "services/Logger.h"
#include "storage/OfflineData.h"
#include "storage/StoreKeys.h"

namespace {

constexpr std::string_view kEnglish = "EN";
// These are the table's codes, not ISO ones: "JP" and "KR", not "ja" and "ko". A code listed here
// needs a package and a font path in its entry, or loading it ends in English.
constexpr std::string_view kOwnPackage[] = {"JP", "ZH", "KR", "RU", "AR"};

std::string Lower(std::string s) {
    // Taking the byte as unsigned matters because tolower is undefined for negative values other
    // than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Every paragraph opens with a right-to-left mark, so one that starts with a digit or a Latin word
// still reads from the right; the label's layout does the ordering and the joining, once.
std::string PrepareRightToLeft(const std::string& text) {
    static constexpr std::string_view kRlm = "\xE2\x80\x8F";
    std::string out;
    // Room for two marks of three bytes each; a text with more lines simply makes the string grow.
    out.reserve(text.size() + 3 * 2);
    out += kRlm;
    // Going byte by byte works in UTF-8, since a newline byte never occurs inside a longer
    // character. "A\nB" gets two marks, one before each letter.
    for (char c : text) {
        out += c;
        if (c == '\n') out += kRlm;
    }
    return out;
}

}  // namespace

void Localization::Fields(engine::FieldVisitor& v) { v.Field("languageData", languageDataPath); }

void Localization::Awake() {
    SingletonMonoBehavior<Localization>::Awake();
    // A second instance stops here, without a table or a listener.
    if (Instance() != this) return;
    languageData = LanguageData::Load(languageDataPath);
    GetWorld().AddUnusedAssetsListener(this, [this] { ReleaseUnusedFonts(); });
}

void Localization::OnDestroy() {
    if (Instance() == this) {
        GetWorld().RemoveUnusedAssetsListener(this);
        // The fonts stay with the text engine, which may already be going down with the game.
        fontBundle.reset();
        fontsToRelease_.clear();
    }
    SingletonMonoBehavior<Localization>::OnDestroy();
}

bool Localization::HasOwnFontPackage(std::string_view code) {
    return std::find(std::begin(kOwnPackage), std::end(kOwnPackage), code) != std::end(kOwnPackage);
}

void Localization::Initialize() {
    std::string language = Orvex::OfflineData::ContainsKey(Orvex::StoreKeys::LANGUAGE)
                               ? Orvex::OfflineData::GetString(Orvex::StoreKeys::LANGUAGE, "")
                               : GetSystemLanguage();
    // The code is already current when LoadLanguage is called, so the load must be forced or it
    // would return at once.
    curLanguage = language;
    LoadLanguage(language, true, nullptr);
}

// "pt_BR.UTF-8" is cut at the underscore to "pt" and gives "PT". A name with no separator is used
// whole, so "C" matches nothing and gives "EN".
std::string Localization::CodeForLocale(std::string_view locale) {
    // "ll_CC.charset@modifier": the language is the part before any of "_.@".
    const std::string lang = Lower(std::string(locale.substr(0, locale.find_first_of("_.@"))));
    static constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
        {"ar", "AR"}, {"zh", "ZH"}, {"fr", "FR"}, {"de", "DE"}, {"ja", "JP"}, {"ko", "KR"},
        {"pt", "PT"}, {"ru", "RU"}, {"es", "ES"}, {"vi", "VI"},
    };
    for (const auto& [name, code] : kCodes)
        if (lang == name) return std::string(code);
    return std::string(kEnglish);
}

std::string Localization::GetSystemLanguage() {
    // An empty variable counts as unset. The first one with a value decides, even when
    // unsupported: LC_ALL=C gives English although LANG names Japanese.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return CodeForLocale(v);
    return std::string(kEnglish);
}

void Localization::LoadLanguage(std::string language, bool forceLoad, std::function<void()> callbackDone) {
    // Here the callback runs inside the call itself, not at the end of a frame.
    if (language == curLanguage && !forceLoad) {
        if (callbackDone) callbackDone();
        return;
    }
    // Must come before the current code and entry change, because it reads both to know which font
    // to give up.
    CleanCurrentLanguage();
    if (!languageData) languageData = LanguageData::Load(languageDataPath);
    LanguageInfo* info = nullptr;
    try {
        info = &languageData->GetLanguageInfo(language);
    } catch (const LanguageNotSupported& e) {
        Orvex::Logger::Error(e.what(), kTag);
        language = std::string(kEnglish);
        info = &languageData->GetLanguageInfo(language);  // the table always has English
    }
    curLanguage = language;
    curLanguageInfo = info;
    Orvex::OfflineData::SetString(Orvex::StoreKeys::LANGUAGE, language);
    // A count, not a flag: when two loads overlap, IsLoading stays true until both have finished.
    ++loading_;
    StartRoutine(Loading(std::move(language), std::move(callbackDone)));
}

// True only when the font was opened and the entry filled in. A missing outline material is just a
// warning, but a missing or unreadable font is a failure.
bool Localization::LoadFontPackage(LanguageInfo& info) {
    std::string error;
    fontBundle = engine::ResourcePackage::Open(info.bundlePath, error);
    engine::TextEngine* text = engine::ui::GetTextEngine();
    if (fontBundle && text) {
        const std::string fontName = Lower(info.fontPath);
        if (auto bytes = fontBundle->Entry(fontName)) {
            const engine::FontId id = text->Fonts().LoadBytes(fontName, std::string(*bytes));
            if (id != engine::kNoFont) {
                // If this font is still queued from an earlier visit to the language, it is taken
                // off the queue now that it is in use again.
                std::erase(fontsToRelease_, id);
                info.RegularFont = {fontName, id};
                // The name is what marks the material as set. Without it, labels would keep the
                // outline of the previous language.
                info.RegularMaterial = {fontName + " regular", 0, engine::Color::Black()};
                if (!info.outlineMaterialPath.empty()) {
                    const std::string materialName = Lower(info.outlineMaterialPath);
                    auto record = fontBundle->Entry(materialName);
                    // A missing record gives null and a broken one a discarded value; neither is
                    // an object, so both end in the warning.
                    const auto j = record ? nlohmann::json::parse(*record, nullptr, false) : nlohmann::json();
                    if (j.is_object()) {
                        engine::JsonFieldReader reader(j, info.bundlePath + ":" + materialName);
                        info.OutlineMaterial.Fields(reader);
                        // Set after reading, so it replaces any name the record carries.
                        info.OutlineMaterial.name = materialName;
                    } else {
                        Orvex::Logger::Warning(info.bundlePath + " has no material " + materialName, kTag);
                    }
                }
                return true;
            }
            error = "its font " + fontName + " cannot be read";
        } else {
            error = "it holds no font " + fontName;
        }
    } else if (fontBundle) {
        return false;  // no text engine: nothing draws anyway
    }
    fontBundle.reset();
    Orvex::Logger::Error("font package " + info.bundlePath + " of " + info.Name + ": " + error +
                             "; English is shown instead",
                         kTag);
    return false;
}

// Needs the entry's package font to be open already; a font that ships as a plain file is opened
// here.
void Localization::RegisterFont(LanguageInfo& info) {
    engine::TextEngine* text = engine::ui::GetTextEngine();
    if (!text) return;
    // The English font is every language's fallback, so Latin letters and digits always draw.
    const LanguageInfo* en = languageData->Find(kEnglish);
    const engine::FontId latin =
        text->Fonts().Load(en && en->RegularFont ? en->RegularFont.name : "Fonts/NotoSans-Regular.ttf");
    // The id stays in the table entry, so coming back to this language does not load the file
    // again.
    if (info.RegularFont && info.RegularFont.id == engine::kNoFont)
        info.RegularFont.id = text->Fonts().Load(info.RegularFont.name);
    const engine::FontChainId chain = text->CreateChain({info.RegularFont.id, latin}, info.textLanguage);
    // Without a chain nothing is registered, and the labels keep the earlier registrations.
    if (chain == engine::kNoChain) return;
    if (info.RegularFont) engine::ui::RegisterFontChain(info.RegularFont.name, "", chain);
    // Labels that name no font follow the language too.
    engine::ui::RegisterFontChain("default", "", chain);
}

engine::Routine Localization::Loading(std::string language, std::function<void()> callbackDone) {
    LanguageInfo* info = curLanguageInfo;
    // The code is tested first, so languages with a plain font file never try to open a package.
    if (HasOwnFontPackage(language) && !LoadFontPackage(*info)) {
        // Without its font the language would draw as boxes: English keeps the game readable
        // (for this run; the stored choice stays, so a repaired install shows it again).
        curLanguage = std::string(kEnglish);
        curLanguageInfo = info = &languageData->GetLanguageInfo(kEnglish);
        language = curLanguage;
    }
    // Comes after the fallback, so a failed package registers the English font and not an empty
    // one.
    RegisterFont(*info);

    const std::string path = "Localizations/" + language + ".txt";
    auto text = engine::paths::ReadAssetText(path);
    if (!text || text->empty()) {
        // The table is not cleared here: the previous texts stay, and the load still finishes and
        // calls back.
        Orvex::Logger::Warning("Cannot find language " + language, kTag);
    } else {
        contents = TextTable::Parse(*text);
        Orvex::Logger::Info("Init language done", kTag);
    }
    co_await engine::WaitForEndOfFrame{};
    // Lowered before the callback, so a callback that asks IsLoading no longer counts this load.
    --loading_;
    if (callbackDone) callbackDone();
}

void Localization::CleanCurrentLanguage() {
    // Fonts from plain files stay open, ready for the next visit.
    if (!HasOwnFontPackage(curLanguage)) return;
    fontBundle.reset();
    if (!curLanguageInfo) return;
    // The id is only queued, since labels may still be drawing with the font. It must be saved
    // before the entry is reset below.
    if (curLanguageInfo->RegularFont.id != engine::kNoFont) fontsToRelease_.push_back(curLanguageInfo->RegularFont.id);
    curLanguageInfo->RegularFont = {};
    curLanguageInfo->OutlineMaterial = {};
    curLanguageInfo->RegularMaterial = {};
}

void Localization::ReleaseUnusedFonts() {
    engine::TextEngine* text = engine::ui::GetTextEngine();
    if (fontsToRelease_.empty()) return;
    // A queued font may be the current one, for instance when the language picker opened it too,
    // so it is skipped below.
    const engine::FontId current = curLanguageInfo ? curLanguageInfo->RegularFont.id : engine::kNoFont;
    for (engine::FontId id : fontsToRelease_)
        if (text && id != current) text->UnloadFont(id);
    // A skipped current font leaves the queue as well; a package font is queued again when its
    // language is left.
    fontsToRelease_.clear();
    engine::ui::InvalidateText();
}

std::string Localization::GetTextWithID(std::string_view id) {
    const std::string* text = contents.Find(id);
    // A missing text returns the bare identifier, without right-to-left marks even in Arabic.
    if (!text) return std::string(id);
    if (Localization* loc = Instance(); loc && loc->curLanguage == "AR") return PrepareRightToLeft(*text);
    // A copy, so the result outlives a later change of the table.
    return *text;
}
