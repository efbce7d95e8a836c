// The desktop's language for one session (LANG, with LC_ALL and LC_MESSAGES cleared), restored when
// this object goes.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace pd::test {

class DesktopLanguage {
public:
    explicit DesktopLanguage(const std::string& locale) {
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = std::getenv(v);
            saved_.push_back({v, old ? old : "", old != nullptr});
            unsetenv(v);
        }
        setenv("LANG", locale.c_str(), 1);
    }
    ~DesktopLanguage() {
        for (const auto& s : saved_) {
            if (s.had) setenv(s.name, s.value.c_str(), 1);
            else unsetenv(s.name);
        }
    }
    DesktopLanguage(const DesktopLanguage&) = delete;
    DesktopLanguage& operator=(const DesktopLanguage&) = delete;

private:
    struct Saved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
};

}  // namespace pd::test
