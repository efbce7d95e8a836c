/*
 * Reads the language table from JSON and shares one copy among all who hold it. Load finds the
 * file and remembers the table, and Parse builds it and makes sure it has an English entry, even
 * from missing or broken input. Lookups hand out pointers and references into the entry list, so
 * that list must not grow or be reordered while they are in use.
 */
#include "localization/LanguageData.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/Paths.h"
#include "services/Logger.h"

namespace {

// What the game falls back to when its table cannot be read: English in the Latin font.
LanguageInfo PlainEnglish() {
    // Sizes keep the defaults of the struct, and the outline material stays unset.
    LanguageInfo en;
    en.Name = "EN";
    en.RegularFont.name = "Fonts/NotoSans-Regular.ttf";
    en.RegularMaterial.name = "regular";
    en.textLanguage = "en";
    return en;
}

}  // namespace

const LanguageInfo* LanguageData::Find(std::string_view language) const {
    for (const LanguageInfo& i : infos)
        if (i.Name == language) return &i;
    return nullptr;
}

LanguageInfo& LanguageData::GetLanguageInfo(std::string_view language) {
    // Names are compared exactly, so "en" does not find "EN".
    for (LanguageInfo& i : infos)
        if (i.Name == language) return i;
    throw LanguageNotSupported(language);
}

std::shared_ptr<LanguageData> LanguageData::Parse(std::string_view json, std::string_view shownPath) {
    auto data = std::make_shared<LanguageData>();
    // With exceptions turned off, broken JSON gives a discarded value. That is not an object, so
    // it takes the error branch below.
    const auto root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_object()) {
        engine::JsonFieldReader reader(root, std::string(shownPath));
        data->Fields(reader);
    } else {
        Orvex::Logger::Error(std::string(shownPath) + " is not a JSON object; English only", "[Localization]");
    }
    if (data->infos.empty())
        Orvex::Logger::Error(std::string(shownPath) + " lists no language; English only", "[Localization]");
    // English is the fallback of every lookup, so the table always has it.
    if (!data->Find("EN")) data->infos.insert(data->infos.begin(), PlainEnglish());
    return data;
}

std::shared_ptr<LanguageData> LanguageData::Load(std::string_view assetPath) {
    // Weak entries let a table be freed once its last holder drops it; the next Load then reads
    // the file again.
    static std::map<std::string, std::weak_ptr<LanguageData>, std::less<>> cache;
    if (auto it = cache.find(assetPath); it != cache.end())
        if (auto held = it->second.lock()) return held;
    std::string path(assetPath);
    if (!path.ends_with(".json")) path += ".json";
    std::shared_ptr<LanguageData> data;
    if (auto text = engine::paths::ReadAssetText(path)) {
        data = Parse(*text, path);
    } else {
        Orvex::Logger::Error("no language table at " + path + "; English only", "[Localization]");
        data = Parse("{}", path);
    }
    // The key is the path as it was asked for, so the same path with and without ".json" gives two
    // separate tables.
    cache[std::string(assetPath)] = data;
    return data;
}
