// The game's door to the key-value store, with its rules: writes under an empty key are refused and
// logged, and a boolean is the integer 1 or 0 of which only exactly 1 reads as true.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex {

class OfflineData {
public:
    // A key as callers hold it; a null pointer counts as an empty key.
    class Key {
    public:
        Key(const char* s) : text_(s ? std::string_view(s) : std::string_view()) {}
        Key(std::string_view s) : text_(s) {}
        Key(const std::string& s) : text_(s) {}
        Key(std::nullptr_t) {}
        std::string_view Text() const { return text_; }
        bool IsEmpty() const { return text_.empty(); }

    private:
        std::string_view text_;
    };

    static int32_t GetInt(Key key, int32_t defaultValue = 0);
    static void SetInt(Key key, int32_t value);
    static float GetFloat(Key key, float defaultValue = 0.0f);
    static void SetFloat(Key key, float value);
    static std::string GetString(Key key, std::string_view defaultValue = {});
    static void SetString(Key key, std::string_view value);
    static bool GetBool(Key key, bool defaultValue = false);
    static void SetBool(Key key, bool value);
    static bool ContainsKey(Key key);
    static void ClearKey(Key key);
};

}  // namespace Orvex
