// The configuration reader: any text reads without a crash; whatever reads keeps every value in its
// sense and reads back the same after being written again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "boot/GameConfig.h"
#include "services/Logger.h"

namespace {

bool CheckConfigText(std::string_view text) {
    const auto config = Orvex::GameConfig::FromJson(text, "fuzz input");
    if (!config) return true;
    for (int level : {config->pushNotificationMinLevel, config->reviewLevel, config->attMinLevel})
        if (level < 0) return false;
    if (config->PercentGift < 0 || config->PercentGift > 100) return false;
    for (float t : {config->TimeShowingOffer, config->DelayTimeChain})
        if (!std::isfinite(t) || t < 0) return false;
    const auto again = Orvex::GameConfig::FromJson(config->ToJson(), "fuzz round trip");
    return again && *again == *config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orvex::Logger::EnableLog = false;  // a warning for every odd field would drown the fuzzer's output
    if (!CheckConfigText({reinterpret_cast<const char*>(data), size})) __builtin_trap();
    return 0;
}
