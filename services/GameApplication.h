// The publisher services' entry point for the game: loading, build info, adverts and tracking consent.
//
// No advert network runs on this platform: adverts are the game's own house adverts, shown as
// full-screen views over everything (see AdsMode for tests and bots). Tracking consent is never asked
// on the desktop: the status stays NOT_DETERMINED until requested and is DENIED afterwards, since
// nothing is tracked here and no player ever agreed to it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Singleton.h"
#include "services/BasicEvent.h"
#include "services/BuildInfo.h"
#include "services/GameInfo.h"
#include "services/ads/AdsMode.h"

namespace Orvex {

class AdView;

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
//   applicationId the game's package name on the store (env PLUMDROP_APPLICATION_ID overrides);
//                 checked where a link or a request is built from it, never trusted here
// The token is a secret: it is never written to the log.
struct ServicesSettings {
    static constexpr std::string_view kFile = "Settings/services.json";
    static constexpr const char* kApiUrlEnv = "PLUMDROP_API_URL";
    static constexpr const char* kTokenEnv = "PLUMDROP_SERVICES_TOKEN";
    static constexpr const char* kApplicationIdEnv = "PLUMDROP_APPLICATION_ID";

    std::string apiBaseUrl;
    std::string servicesToken;
    std::string applicationId = kApplicationId;

    // Never fails: a missing or damaged file logs one line with "[Orvex]" and leaves the defaults.
    static ServicesSettings Load();
    // `json` is the file's text (nothing when there is no file); `source` names it in log lines.
    static ServicesSettings Parse(std::optional<std::string_view> json, std::string_view source);
};

class GameApplication : public engine::SingletonPersistent<GameApplication> {
public:
    // Without an API address, loading ends at once: HasLoaded() is true on return, and the offline
    // configuration ("save.bin", or the packaged one for a new build) is raised through
    // OnGameConfigLoaded on the first frame after it is read on which it has a listener. With an
    // address, the API is asked during the splash (never blocking a frame); HasLoaded() turns true once
    // its answer, or the offline copy it fell back to, has been raised the same way.
    void Load(const GameApplicationLoadingConfig& config);
    bool HasLoaded() const { return loaded_; }
    const GameApplicationLoadingConfig& LoadingConfig() const { return loadingConfig_; }
    // The boot has applied a configuration: this build is remembered ("BUILD_NUMBER"), so the next
    // start of it reads "save.bin" and a new build takes the packaged copy once.
    void OnConfigApplied();

    // The configuration as JSON text.
    Event<const std::string&> OnGameConfigLoaded;

    GameInfo GetGameInfo() const;
    // Sent with web requests; never log it.
    const std::string& ServicesToken() const { return settings_.servicesToken; }
    const std::string& ApiBaseUrl() const { return settings_.apiBaseUrl; }
    // As configured: not checked yet.
    const std::string& ApplicationId() const { return settings_.applicationId; }
    // The configured identifier when it is a package name; otherwise the built-in one, with a log line.
    // What web requests name the game by.
    std::string RequestApplicationId() const;

    void SetDebugCode(std::string debugCode) { debugCode_ = std::move(debugCode); }
    const std::string& DebugCode() const { return debugCode_; }
    void EnableDebugMode() { debugMode_ = true; }
    bool IsDebugMode() const { return debugMode_; }
    // How adverts answer, for services created after the call (set it before start-up). Normal unless set.
    static void SetAdsMode(AdsMode mode) { configuredAdsMode_ = mode; }
    static AdsMode ConfiguredAdsMode() { return configuredAdsMode_; }
    // This instance's mode: the configured one, Off once TurnOffAds ran.
    AdsMode GetAdsMode() const { return adsMode_; }

    // Ends every advert for the rest of the run: as mode Off. An advert on screen still closes normally.
    void TurnOffAds();
    bool AdsTurnedOff() const { return adsOff_; }

    static constexpr std::string_view kInterstitialPath = "UI/Ads/Interstitial";
    static constexpr std::string_view kRewardedPath = "UI/Ads/Rewarded";
    static constexpr std::string_view kBannerPath = "UI/Ads/Banner";
    // Real seconds a rewarded video takes to load, after set-up and after each video shown.
    static constexpr float kRewardedLoadSeconds = 1.5f;

    // Advert set-up; the count lets the game's once-only rule be checked. In Normal mode this starts
    // the mediation (so banners can show) and the first rewarded load.
    void SetupAds();
    int SetupAdsRequests() const { return setupAdsRequests_; }
    void ShowBanner();
    // Runs the callback once, when the advert closes. Off, Instant, no view manager, no template or
    // an advert already on screen: at once (the last three with a log line).
    void ShowInterstitial(const std::function<void()>& callbackClosed);
    // Runs rewardedCallback once: true when the video was watched to its end. Instant: true at once.
    // Off, not ready, no view manager, no template or an advert on screen: false at once.
    // closedCallback is never called (the game passes none).
    void ShowRewardedVideo(const std::function<void(bool)>& rewardedCallback,
                           const std::function<void()>& closedCallback = nullptr);
    bool IsRewardedVideoReady() const;
    // The callbacks run when a rewarded video has finished loading.
    Event<>::Token RegisterRewardedLoadedCallback(std::function<void()> callback);
    void UnregisterRewardedLoadedCallback(Event<>::Token token);
    size_t RewardedLoadedCallbackCount() const { return rewardedLoaded_.Count(); }

    // The advert on screen, if any; the banner strip, if shown.
    AdView* CurrentAdvert() const { return currentAd_.Get(); }
    engine::Node* BannerStrip() const { return banner_.Get(); }

    void RequestAuthorizationTracking();
    AuthorizationTrackingStatus GetAuthorizationTrackingStatus() const { return trackingStatus_; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine LoadConfig();
    void QueueConfig(std::string text);
    engine::Routine DeliverConfig();
    void StartRewardedLoad();
    void SyncBanner();
    // The advert template instantiated over every view, or nothing (with a log line) when it cannot be.
    AdView* SpawnAdvert(std::string_view path, const char* what);

    static inline AdsMode configuredAdsMode_ = AdsMode::Normal;

    ServicesSettings settings_;
    GameApplicationLoadingConfig loadingConfig_;
    bool loaded_ = false;
    bool loading_ = false;  // the API is being asked
    std::vector<std::string> pendingConfigs_;  // raised once someone listens
    bool delivering_ = false;
    bool debugMode_ = false;
    bool adsOff_ = false;
    int setupAdsRequests_ = 0;
    std::string debugCode_;
    AuthorizationTrackingStatus trackingStatus_ = AuthorizationTrackingStatus::NOT_DETERMINED;
    Event<> rewardedLoaded_;

    AdsMode adsMode_ = AdsMode::Normal;
    bool rewardedReady_ = false;
    float rewardedLoadLeft_ = -1;  // real seconds; negative while not loading
    bool startedMediation_ = false;
    bool bannerFailed_ = false;    // not retried every frame; again after the next hide
    engine::Ref<AdView> currentAd_;
    engine::Ref<engine::Node> banner_;
};

}  // namespace Orvex
