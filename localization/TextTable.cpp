/*
 * Turns a packaged language file into a map from id to text. LoadPackaged reads the asset and
 * passes its contents to Parse, which walks them line by line; Find then searches the finished
 * table.
 */
#include "localization/TextTable.h"

#include "engine/core/Paths.h"
#include "services/Logger.h"

TextTable TextTable::Parse(std::string_view text) {
    TextTable t;
    size_t start = 0;
    // With <=, a text ending in a newline gives one last empty line, which the blank check skips;
    // start then becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r\f\v") == std::string_view::npos) continue;
        size_t bar = line.find('|');
        if (bar == std::string_view::npos) {
            Orvex::Logger::Error(std::string(line) + "-" + "no '|' between id and text", "[Localization]");
            continue;
        }
        std::string_view id = line.substr(0, bar);
        std::string_view rest = line.substr(bar + 1);
        // Without a second bar, find gives npos and substr keeps everything, so "a|b" and
        // "a|b|note" both yield "b".
        rest = rest.substr(0, rest.find('|'));
        std::string value;
        value.reserve(rest.size());
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
                value += '\n';
                ++i;
            } else {
                value += rest[i];
            }
        }
        t.texts_.emplace(std::string(id), std::move(value));  // the first of an id stays
    }
    return t;
}

std::optional<TextTable> TextTable::LoadPackaged(std::string_view languageCode) {
    std::string path = "Localizations/" + std::string(languageCode) + ".txt";
    auto text = engine::paths::ReadAssetText(path);
    if (!text) {
        Orvex::Logger::Error("no text file " + path, "[Localization]");
        return std::nullopt;
    }
    return Parse(*text);
}

// The pointer refers into the table itself, so it must not outlive it.
const std::string* TextTable::Find(std::string_view id) const {
    auto it = texts_.find(std::string(id));
    return it == texts_.end() ? nullptr : &it->second;
}
