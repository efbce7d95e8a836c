#include "services/GameApplication.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/web/Codec.h"
#include "services/AdMediation.h"
#include "services/BuildInfo.h"
#include "services/Logger.h"

namespace Orvex {

namespace {

constexpr std::string_view kTag = "[Orvex]";

// A text field of the settings: absent keeps the default, any other kind is reported and ignored.
void ReadText(const nlohmann::json& j, const char* key, std::string& out, std::string_view source) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_string()) {
        Logger::Error(std::string(source) + ": \"" + key + "\" is not a text; default kept", kTag);
        return;
    }
    out = it->get<std::string>();
}

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- settings

ServicesSettings ServicesSettings::Parse(std::optional<std::string_view> json, std::string_view source) {
    ServicesSettings s;
    if (!json) {
        Logger::Warning(std::string(source) + " is missing; no API address and no services token", kTag);
    } else {
        nlohmann::json j = nlohmann::json::parse(*json, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            Logger::Error(std::string(source) + " is not a JSON object; no API address and no services token", kTag);
        } else {
            ReadText(j, "apiBaseUrl", s.apiBaseUrl, source);
            ReadText(j, "servicesToken", s.servicesToken, source);
        }
    }
    if (const char* url = Env(kApiUrlEnv)) s.apiBaseUrl = url;
    if (const char* token = Env(kTokenEnv)) s.servicesToken = token;
    return s;
}

ServicesSettings ServicesSettings::Load() {
    auto text = engine::paths::ReadAssetText(kFile);
    return Parse(text ? std::optional<std::string_view>(*text) : std::nullopt, kFile);
}

// ---------------------------------------------------------------- life

void GameApplication::Awake() {
    engine::SingletonPersistent<GameApplication>::Awake();
    if (Instance() != this) return;
    settings_ = ServicesSettings::Load();
    // Say whether they are set, never what they are: the address may carry credentials too.
    Logger::Info(std::string("services: API address ") + (settings_.apiBaseUrl.empty() ? "not set" : "set") +
                     ", token " + (settings_.servicesToken.empty() ? "not set" : "set"),
                 kTag);
}

void GameApplication::OnDestroy() {
    OnGameConfigLoaded.Clear();
    rewardedLoaded_.Clear();
    engine::SingletonPersistent<GameApplication>::OnDestroy();
}

void GameApplication::Load(const GameApplicationLoadingConfig& config) {
    if (loaded_) return;
    loadingConfig_ = config;
    loaded_ = true;
    if (config.SetupAdsAtStart) SetupAds();
    if (config.ShowBannerAfterLoad) ShowBanner();
    // The consent popup exists only on phones that ask for it; ShowATTPopup has nothing to show here.

    auto text = engine::paths::ReadAssetText(kDefaultConfigFile);
    if (!text) {
        Logger::Info(std::string(kDefaultConfigFile) + " is not packaged; no configuration from the services", kTag);
        return;
    }
    if (!nlohmann::json::accept(*text)) {
        Logger::Error(std::string(kDefaultConfigFile) + " is not JSON; no configuration from the services", kTag);
        return;
    }
    StartRoutine(DeliverConfig(std::move(*text)));
}

engine::Routine GameApplication::DeliverConfig(std::string text) {
    co_await engine::NextFrame{};
    co_await engine::WaitUntil{[this] { return OnGameConfigLoaded.Count() > 0; }};
    OnGameConfigLoaded.Raise(text);
}

// ---------------------------------------------------------------- build info

GameInfo GameApplication::GetGameInfo() const {
    GameInfo info;
    if (!settings_.apiBaseUrl.empty()) {
        // Callers append service paths ("rc/build") to the decoded address.
        std::string base = settings_.apiBaseUrl;
        if (base.back() != '/') base += '/';
        info.apiURL = engine::Base64Encode(base);
    }
    info.buildNumber = BuildNumber();
    info.buildVersion = BuildVersion();
    return info;
}

// ---------------------------------------------------------------- adverts

void GameApplication::TurnOffAds() {
    adsOff_ = true;
    AdMediation::HideBanner();
}

void GameApplication::SetupAds() { ++setupAdsRequests_; }

void GameApplication::ShowBanner() {
    if (!adsOff_) AdMediation::ShowBanner();
}

void GameApplication::ShowInterstitial(const std::function<void()>& callbackClosed) {
    if (callbackClosed) callbackClosed();
}

void GameApplication::ShowRewardedVideo(const std::function<void(bool)>& rewardedCallback,
                                        const std::function<void()>& /*closedCallback*/) {
    if (rewardedCallback) rewardedCallback(false);
}

Event<>::Token GameApplication::RegisterRewardedLoadedCallback(std::function<void()> callback) {
    return rewardedLoaded_.Subscribe(std::move(callback));
}

void GameApplication::UnregisterRewardedLoadedCallback(Event<>::Token token) { rewardedLoaded_.Unsubscribe(token); }

// ---------------------------------------------------------------- tracking consent

void GameApplication::RequestAuthorizationTracking() {
    if (trackingStatus_ == AuthorizationTrackingStatus::NOT_DETERMINED)
        trackingStatus_ = AuthorizationTrackingStatus::DENIED;
}

}  // namespace Orvex
