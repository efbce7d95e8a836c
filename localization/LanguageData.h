// The language table, a packaged data asset ("Localizations/LanguageData.json"): one entry per language.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "localization/LanguageInfo.h"

class LanguageData {
public:
    std::vector<LanguageInfo> infos;

    // The first entry named `language`; throws LanguageNotSupported when there is none.
    LanguageInfo& GetLanguageInfo(std::string_view language);
    const LanguageInfo* Find(std::string_view language) const;

    // Read once per path through the asset roots and shared. A missing or damaged asset is logged and
    // gives a table holding only a plain English entry, so the game keeps readable text.
    static std::shared_ptr<LanguageData> Load(std::string_view assetPath);
    static std::shared_ptr<LanguageData> Parse(std::string_view json, std::string_view shownPath);

    void Fields(engine::FieldVisitor& v) { v.Field("infos", infos); }
};

struct LanguageNotSupported : std::runtime_error {
    explicit LanguageNotSupported(std::string_view code)
        : std::runtime_error("Language " + std::string(code) + " has not supported yet") {}
};
