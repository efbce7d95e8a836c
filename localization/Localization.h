// The game's language: which one is current, its texts by identifier and its font.
//
// A scene singleton; the text table is static, so lookups work without the instance:
//   label->SetText(Localization::GetTextWithID("HUD_BEST"));
// Languages whose script the Latin font lacks (JP ZH KR RU AR) bring their font in a resource
// package, opened while the language is current; a font left behind is closed when unused assets
// are unloaded, so a language switch does not flash boxes before the labels refresh.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ResourcePackage.h"
#include "engine/core/Singleton.h"
#include "localization/LanguageData.h"
#include "localization/TextTable.h"

class Localization : public engine::SingletonMonoBehavior<Localization> {
public:
    static constexpr const char* kTag = "[Localization]";
    static constexpr const char* kLanguageDataPath = "Localizations/LanguageData";

    void Fields(engine::FieldVisitor& v) override;

    // The stored language, else the desktop's; loaded at once (forced).
    void Initialize();
    // Makes `language` current and loads it; `callbackDone` runs once it is ready (at the end of a
    // frame). An unknown code is logged and English is used (and stored) instead.
    void LoadLanguage(std::string language, bool forceLoad, std::function<void()> callbackDone);
    // The desktop's language as a code, from the first set of LC_ALL, LC_MESSAGES, LANG.
    static std::string GetSystemLanguage();
    // A locale name ("ja_JP.UTF-8", "zh_TW", "C") as a code; "EN" for anything not supported.
    static std::string CodeForLocale(std::string_view locale);
    // The current text for `id`, or `id` itself when there is none. Arabic comes ready for
    // right-to-left display: the label layout orders and joins it.
    static std::string GetTextWithID(std::string_view id);
    // Frees the current language's font package (only languages that have one).
    void CleanCurrentLanguage();

    const std::string& CurrentLanguage() const { return curLanguage; }
    LanguageInfo* CurrentLanguageInfo() const { return curLanguageInfo; }
    const LanguageData* Languages() const { return languageData.get(); }
    // A language is being loaded (its callback has not run yet).
    bool IsLoading() const { return loading_ > 0; }

    static bool HasOwnFontPackage(std::string_view code);
    // Closes fonts of languages no longer current; also run when unused assets are unloaded.
    void ReleaseUnusedFonts();
    // A font someone else opened (the picker's names) goes with the next release, unless it is current.
    void ReleaseFontWhenUnused(engine::FontId id) { fontsToRelease_.push_back(id); }

    // Identifier → text of the current language.
    static inline TextTable contents;

    std::string languageDataPath = kLanguageDataPath;
    std::shared_ptr<LanguageData> languageData;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine Loading(std::string language, std::function<void()> callbackDone);
    bool LoadFontPackage(LanguageInfo& info);
    void RegisterFont(LanguageInfo& info);

    std::string curLanguage;
    LanguageInfo* curLanguageInfo = nullptr;
    std::unique_ptr<engine::ResourcePackage> fontBundle;
    std::vector<engine::FontId> fontsToRelease_;
    int loading_ = 0;
};
