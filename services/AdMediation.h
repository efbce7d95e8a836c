// The game's side of the ad mediation wrapper: the banner, and the mediation SDK's banner events.
#pragma once

#include <string>

#include "services/BasicEvent.h"

namespace Orvex {

class AdMediation {
public:
    // Banner loaded: the ad unit id and the banner's height in pixels.
    using BannerLoadedEvent = Event<const std::string& /*adsID*/, float /*value*/>;
    // Banner failed: the ad unit id and the SDK's error text.
    using BannerFailedEvent = Event<const std::string& /*adsID*/, const std::string& /*value*/>;

    // True once the mediation SDK has started. No SDK runs on this platform, so it stays false until
    // an adapter reports its start-up through SetInitialized.
    static bool IsInitialized();
    static void SetInitialized(bool initialized);

    // Ignored while the SDK is not initialised.
    static void ShowBanner();
    static void HideBanner();
    // Whether a banner is on screen (a show was accepted and not hidden since).
    static bool IsBannerShown();

    // The SDK's adapter raises these on the main thread.
    static BannerLoadedEvent& OnBannerLoaded();
    static BannerFailedEvent& OnBannerLoadFailed();
};

}  // namespace Orvex
