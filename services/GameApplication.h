// The publisher services' entry point for the game: loading, build info, adverts and tracking consent.
//
// On this platform no advert network runs: interstitials close at once, rewarded videos are never
// earned and never ready. Tracking consent is never asked on the desktop: the status stays
// NOT_DETERMINED until requested and is DENIED afterwards, since nothing is tracked here and no
// player ever agreed to it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Singleton.h"
#include "services/BasicEvent.h"
#include "services/GameInfo.h"

namespace Orvex {

struct GameApplicationLoadingConfig {
    bool ForceOfflineData = false;
    bool SetupAdsAtStart = true;
    bool ShowBannerAfterLoad = true;
    bool ShowATTPopup = true;
};

enum class AuthorizationTrackingStatus : int32_t {
    NOT_DETERMINED = 0,
    RESTRICTED = 1,
    DENIED = 2,
    AUTHORIZED = 3,
};

// Settings of the services: "Settings/services.json" among the packaged files, then the environment.
//   apiBaseUrl    the publisher API's base address    (env PLUMDROP_API_URL overrides)
//   servicesToken the token sent with web requests    (env PLUMDROP_SERVICES_TOKEN overrides)
// The token is a secret: it is never written to the log.
struct ServicesSettings {
    static constexpr std::string_view kFile = "Settings/services.json";
    static constexpr const char* kApiUrlEnv = "PLUMDROP_API_URL";
    static constexpr const char* kTokenEnv = "PLUMDROP_SERVICES_TOKEN";

    std::string apiBaseUrl;
    std::string servicesToken;

    // Never fails: a missing or damaged file logs one line with "[Orvex]" and leaves the defaults.
    static ServicesSettings Load();
    // `json` is the file's text (nothing when there is no file); `source` names it in log lines.
    static ServicesSettings Parse(std::optional<std::string_view> json, std::string_view source);
};

class GameApplication : public engine::SingletonPersistent<GameApplication> {
public:
    // Packaged default configuration, raised through OnGameConfigLoaded when present.
    static constexpr std::string_view kDefaultConfigFile = "Config/data.bin";

    // Loads at once: HasLoaded() is true on return. The packaged configuration, when one exists, is
    // raised on the first frame after this on which OnGameConfigLoaded has a listener, so a boot that
    // subscribes a few frames later still receives it. Without the file nothing is raised.
    void Load(const GameApplicationLoadingConfig& config);
    bool HasLoaded() const { return loaded_; }
    const GameApplicationLoadingConfig& LoadingConfig() const { return loadingConfig_; }

    // The configuration as JSON text.
    Event<const std::string&> OnGameConfigLoaded;

    GameInfo GetGameInfo() const;
    // Sent with web requests; never log it.
    const std::string& ServicesToken() const { return settings_.servicesToken; }
    const std::string& ApiBaseUrl() const { return settings_.apiBaseUrl; }

    void SetDebugCode(std::string debugCode) { debugCode_ = std::move(debugCode); }
    const std::string& DebugCode() const { return debugCode_; }
    void EnableDebugMode() { debugMode_ = true; }
    bool IsDebugMode() const { return debugMode_; }
    // Ends every advert for the rest of the run.
    void TurnOffAds();
    bool AdsTurnedOff() const { return adsOff_; }

    // Advert set-up; the count lets the game's once-only rule be checked.
    void SetupAds();
    int SetupAdsRequests() const { return setupAdsRequests_; }
    void ShowBanner();
    // Runs the callback once: no interstitial is shown, so at once.
    void ShowInterstitial(const std::function<void()>& callbackClosed);
    // Runs rewardedCallback(false) once, at once: no video can be earned. closedCallback is not called.
    void ShowRewardedVideo(const std::function<void(bool)>& rewardedCallback,
                           const std::function<void()>& closedCallback = nullptr);
    bool IsRewardedVideoReady() const { return false; }
    // The callbacks run when a rewarded video has loaded (never, on this platform).
    Event<>::Token RegisterRewardedLoadedCallback(std::function<void()> callback);
    void UnregisterRewardedLoadedCallback(Event<>::Token token);
    size_t RewardedLoadedCallbackCount() const { return rewardedLoaded_.Count(); }

    void RequestAuthorizationTracking();
    AuthorizationTrackingStatus GetAuthorizationTrackingStatus() const { return trackingStatus_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine DeliverConfig(std::string text);

    ServicesSettings settings_;
    GameApplicationLoadingConfig loadingConfig_;
    bool loaded_ = false;
    bool debugMode_ = false;
    bool adsOff_ = false;
    int setupAdsRequests_ = 0;
    std::string debugCode_;
    AuthorizationTrackingStatus trackingStatus_ = AuthorizationTrackingStatus::NOT_DETERMINED;
    Event<> rewardedLoaded_;
};

}  // namespace Orvex
