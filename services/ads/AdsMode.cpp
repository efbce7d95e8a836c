/*
 * Turns advert modes into names and back; ParseAdsMode compares against AdsModeName, so each
 * spelling is kept once.
 */
#include "services/ads/AdsMode.h"

#include <cctype>
#include <string>

namespace Orvex {

const char* AdsModeName(AdsMode mode) {
    switch (mode) {
        case AdsMode::Normal: return "normal";
        case AdsMode::Instant: return "instant";
        case AdsMode::Off: return "off";
    }
    return "unknown";
}

std::optional<AdsMode> ParseAdsMode(std::string_view text) {
    std::string lower;
    // The cast matters: tolower on a negative char is undefined.
    for (char c : text) lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (AdsMode m : {AdsMode::Normal, AdsMode::Instant, AdsMode::Off})
        if (lower == AdsModeName(m)) return m;
    return std::nullopt;
}

}  // namespace Orvex
