// The services' log: one line per call through the engine log, with the caller's bracketed tag.
#pragma once

#include <string_view>

namespace engine {
class Object;
}

namespace Orvex {

class Logger {
public:
    // Info and Warning lines are written only while this is true; errors always are.
    static inline bool EnableLog = true;

    // `context`, when given, names the object the line is about.
    static void Info(std::string_view message, std::string_view tag = {}, const engine::Object* context = nullptr);
    static void Warning(std::string_view message, std::string_view tag = {}, const engine::Object* context = nullptr);
    static void Error(std::string_view message, std::string_view tag = {}, const engine::Object* context = nullptr);
    static void Important(std::string_view message, std::string_view tag = {},
                          const engine::Object* context = nullptr);
};

}  // namespace Orvex
