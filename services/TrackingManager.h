// Analytics events, kept as JSON lines in the data folder until a real analytics backend takes them.
#pragma once

#include <optional>
#include <string_view>

namespace Orvex {

class TrackingManager {
public:
    static constexpr std::string_view kFileName = "analytics.jsonl";

    // Appends {"event":..,"value":..,"time":..} (plus "level" when given) as one line.
    static void SendEvent(std::string_view eventName, std::string_view eventValue = {},
                          std::optional<int> level = std::nullopt);
};

}  // namespace Orvex
