/*
 * Passes the services' messages to the engine log at four levels. Info and Warning look at
 * EnableLog first, while Error and Important go straight to Emit, which appends the type of the
 * context object when there is one.
 */
#include "services/Logger.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace Orvex {

namespace {

void Emit(engine::log::Level level, std::string_view message, std::string_view tag, const engine::Object* context) {
    if (!context) {
        engine::log::Write(level, tag, message);
        return;
    }
    const char* raw = typeid(*context).name();
    int status = 0;
    // Type names come out mangled: Orvex::GameApplication reads "N5Orvex15GameApplicationE". If
    // demangling fails, the raw name is logged instead.
    char* nice = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string line(message);
    line += " (on ";
    line += status == 0 && nice ? nice : raw;
    line += ")";
    // The demangler allocates its result with malloc, so it is freed here, after its text was
    // copied into the line. Freeing null does nothing.
    std::free(nice);
    engine::log::Write(level, tag, line);
}

}  // namespace

void Logger::Info(std::string_view message, std::string_view tag, const engine::Object* context) {
    if (EnableLog) Emit(engine::log::Level::Info, message, tag, context);
}

void Logger::Warning(std::string_view message, std::string_view tag, const engine::Object* context) {
    if (EnableLog) Emit(engine::log::Level::Warning, message, tag, context);
}

void Logger::Error(std::string_view message, std::string_view tag, const engine::Object* context) {
    Emit(engine::log::Level::Error, message, tag, context);
}

void Logger::Important(std::string_view message, std::string_view tag, const engine::Object* context) {
    Emit(engine::log::Level::Important, message, tag, context);
}

}  // namespace Orvex
