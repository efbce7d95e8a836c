// What the services know about this device: a user id of their own and the platform's name.
#pragma once

#include <string>
#include <string_view>

namespace Orvex {

struct DeviceInfo {
    // Kept by name in the data folder; made once from the system's random source, never from the
    // game's seeded one, so asking for it changes no game.
    static constexpr std::string_view kUidFile = "orvex.uid";

    std::string orvexUid;
    std::string platform = "linux";

    // Reads the id (or makes and keeps a new one) from the current data folder.
    static DeviceInfo Current();
};

}  // namespace Orvex
