// What the services tell the game about this build and where the publisher API lives.
#pragma once

#include <string>
#include <string_view>

namespace Orvex {

struct GameInfo {
    // Path of the remote-configuration service, after the decoded API base address.
    static constexpr std::string_view RemoteConfigAPI = "rc/config";

    std::string apiURL;        // Base64 of the API base address (ends in "/" when set)
    std::string buildNumber;   // decimal text
    std::string buildVersion;  // "0.1.0"
};

}  // namespace Orvex
