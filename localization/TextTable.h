// A language's texts by id, read from a "Localizations/<code>.txt" file: one "id|text" a line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class TextTable {
public:
    // Lines split at "|": the first piece is the id, the second the text (later pieces ignored);
    // "\n" in a text is a line break; empty lines are skipped; the first line of an id wins.
    // A line without "|" is logged and skipped.
    static TextTable Parse(std::string_view text);
    // Nothing (and a log line) when the packaged file is missing.
    static std::optional<TextTable> LoadPackaged(std::string_view languageCode);

    // The text, or nothing when the id is unknown.
    const std::string* Find(std::string_view id) const;
    size_t Size() const { return texts_.size(); }
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& [id, text] : texts_) f(id, text);
    }

private:
    std::unordered_map<std::string, std::string> texts_;
};
