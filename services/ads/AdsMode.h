// How the local publisher services answer advert requests for this run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Orvex {

enum class AdsMode : int32_t {
    Normal = 0,   // adverts are full-screen views over the game
    Instant = 1,  // every advert closes at once and rewards are granted (tests, bots)
    Off = 2,      // as with adverts turned off: closed at once, never rewarded, never ready
};

const char* AdsModeName(AdsMode mode);
// "normal", "instant" or "off" (any case); nothing for anything else.
std::optional<AdsMode> ParseAdsMode(std::string_view text);

}  // namespace Orvex
