// The publisher API's answer reader: any text reads without a crash, and an answer that reads keeps
// its message exactly as a JSON writer would hand it back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "boot/GameConfig.h"
#include "services/Logger.h"

namespace {

bool CheckAnswerText(std::string_view text) {
    std::string error;
    const auto answer = Orvex::SDK::ResponseData::FromJson(text, &error);
    if (!answer) return !error.empty();
    const std::string written = nlohmann::json{{"message", answer->message}}.dump();
    const auto again = Orvex::SDK::ResponseData::FromJson(written);
    return again && again->message == answer->message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orvex::Logger::EnableLog = false;
    if (!CheckAnswerText({reinterpret_cast<const char*>(data), size})) __builtin_trap();
    return 0;
}
