/*
 * Runs the game's services: settings, configuration loading and adverts. Awake reads the settings;
 * Load then starts the adverts if asked, and a routine that gets the configuration online or from
 * local data. Configuration texts pass through a queue that waits for a listener of
 * OnGameConfigLoaded. Update counts down the loading time of a rewarded video and keeps the drawn
 * banner in step with the mediation's flag, while adsMode_ decides whether adverts are shown,
 * skipped or answered as earned.
 */
#include "services/GameApplication.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"
#include "engine/web/Codec.h"
#include "services/AdMediation.h"
#include "boot/RemoteConfig.h"
#include "services/BuildInfo.h"
#include "services/LinkOpener.h"
#include "services/Logger.h"
#include "services/ads/AdView.h"
#include "storage/OfflineData.h"
#include "storage/StoreKeys.h"
#include "ui/UIManager.h"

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

// An empty variable counts as unset, so it cannot blank out a value from the file.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Where adverts go: above every view of the view manager's top layer. Nothing without a view manager.
engine::Node* AdvertParent() {
    UIManager* ui = UIManager::Instance();
    if (!ui) return nullptr;
    const size_t overlay = size_t(UILayer::OVERLAY);
    if (overlay < ui->layerParents.size())
        if (engine::Node* n = ui->layerParents[overlay].Get()) return n;
    return ui->GetNode();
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
            ReadText(j, "applicationId", s.applicationId, source);
        }
    }
    // The environment comes last and so wins over the file; it applies even when the file is
    // missing or broken.
    if (const char* url = Env(kApiUrlEnv)) s.apiBaseUrl = url;
    if (const char* token = Env(kTokenEnv)) s.servicesToken = token;
    if (const char* id = Env(kApplicationIdEnv)) s.applicationId = id;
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
    adsMode_ = configuredAdsMode_;
    if (adsMode_ != AdsMode::Normal) Logger::Info(std::string("adverts: mode ") + AdsModeName(adsMode_), kTag);
    // Say whether they are set, never what they are: the address may carry credentials too.
    Logger::Info(std::string("services: API address ") + (settings_.apiBaseUrl.empty() ? "not set" : "set") +
                     ", token " + (settings_.servicesToken.empty() ? "not set" : "set"),
                 kTag);
}

std::string GameApplication::RequestApplicationId() const {
    if (LinkOpener::IsPackageName(settings_.applicationId)) return settings_.applicationId;
    Logger::Error("the application identifier is not a package name; requests name the game " +
                      std::string(kApplicationId),
                  kTag);
    return kApplicationId;
}

void GameApplication::OnDestroy() {
    OnGameConfigLoaded.Clear();
    rewardedLoaded_.Clear();
    // The mediation was this instance's doing; the next services start it again.
    if (startedMediation_) AdMediation::SetInitialized(false);
    engine::SingletonPersistent<GameApplication>::OnDestroy();
}

void GameApplication::Load(const GameApplicationLoadingConfig& config) {
    if (loaded_ || loading_) return;
    loadingConfig_ = config;
    // Set-up goes before the banner because AdMediation ignores ShowBanner until it is
    // initialised.
    if (config.SetupAdsAtStart) SetupAds();
    if (config.ShowBannerAfterLoad) ShowBanner();
    // The consent popup exists only on phones that ask for it; ShowATTPopup has nothing to show here.
    const bool online = !settings_.apiBaseUrl.empty() && !config.ForceOfflineData;
    // Exactly one flag becomes true, and it must be set before the routine starts, because
    // LoadConfig picks its path by loading_. Either flag makes a further Load call return at once.
    // With an address set but ForceOfflineData true, online is false and loaded_ holds from the
    // start.
    loaded_ = !online;
    loading_ = online;
    StartRoutine(LoadConfig());
}

engine::Routine GameApplication::LoadConfig() {
    auto deliver = [this](const GameConfig& c) { QueueConfig(c.ToJson()); };
    const GameInfo info = GetGameInfo();
    if (loading_) {
        co_await SDK::RemoteConfig::Instance().StartLoadingConfig(info, deliver);
        loading_ = false;
        loaded_ = true;
    } else {
        // OnConfigApplied writes this key. A stored "41" against a running "42", or nothing stored
        // yet, makes newBuild true.
        const bool newBuild = OfflineData::GetString(StoreKeys::BUILD_NUMBER, "") != info.buildNumber;
        co_await SDK::RemoteConfig::Instance().LoadOfflineConfig(deliver, newBuild);
    }
}

void GameApplication::QueueConfig(std::string text) {
    pendingConfigs_.push_back(std::move(text));
    // While a delivery is waiting, a new text just joins its batch.
    if (!delivering_) StartRoutine(DeliverConfig());
}

engine::Routine GameApplication::DeliverConfig() {
    delivering_ = true;
    co_await engine::NextFrame{};
    // Raising without listeners would lose the text, so delivery waits until someone has
    // subscribed.
    co_await engine::WaitUntil{[this] { return OnGameConfigLoaded.Count() > 0; }};
    std::vector<std::string> configs;
    // The batch is taken and the flag cleared before raising, so a text queued by a listener
    // starts a new delivery instead of changing the vector being looped over.
    configs.swap(pendingConfigs_);
    delivering_ = false;
    for (const std::string& text : configs) OnGameConfigLoaded.Raise(text);
}

void GameApplication::OnConfigApplied() { OfflineData::SetString(StoreKeys::BUILD_NUMBER, BuildNumber()); }

// ---------------------------------------------------------------- build info

GameInfo GameApplication::GetGameInfo() const {
    GameInfo info;
    if (!settings_.apiBaseUrl.empty()) {
        // Callers append service paths ("rc/build") to the decoded address.
        std::string base = settings_.apiBaseUrl;
        // "base" becomes "base/", while "base/" stays as it is. back() needs a non-empty text,
        // which the outer check ensures.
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
    adsMode_ = AdsMode::Off;
    rewardedReady_ = false;
    // Negative means no load is running; otherwise Update would finish the countdown and mark a
    // video ready after adverts were turned off.
    rewardedLoadLeft_ = -1;
    AdMediation::HideBanner();
    SyncBanner();
}

void GameApplication::SetupAds() {
    ++setupAdsRequests_;
    if (adsMode_ != AdsMode::Normal) return;
    // Only the instance that flips the flag records it, so OnDestroy leaves alone a mediation that
    // was already started.
    if (!AdMediation::IsInitialized()) {
        AdMediation::SetInitialized(true);
        startedMediation_ = true;
    }
    if (!rewardedReady_ && rewardedLoadLeft_ < 0) StartRewardedLoad();
}

void GameApplication::ShowBanner() {
    if (!adsOff_) AdMediation::ShowBanner();
    SyncBanner();
}

void GameApplication::StartRewardedLoad() {
    if (adsMode_ != AdsMode::Normal) return;
    rewardedReady_ = false;
    rewardedLoadLeft_ = kRewardedLoadSeconds;
}

bool GameApplication::IsRewardedVideoReady() const {
    switch (adsMode_) {
        case AdsMode::Instant: return true;
        case AdsMode::Off: return false;
        case AdsMode::Normal: return rewardedReady_;
    }
    return false;
}

void GameApplication::Update() {
    if (Instance() != this) return;
    if (rewardedLoadLeft_ >= 0) {
        const float dt = GetWorld().GetTime().UnscaledDelta();
        // A NaN step would make the countdown NaN, which fails every comparison, so the load would
        // never finish. With 0.5 left, a step of 0.6 gives about -0.1 and the video is ready in
        // this frame.
        if (std::isfinite(dt) && dt > 0) rewardedLoadLeft_ -= dt;
        if (rewardedLoadLeft_ <= 0) {
            // State is settled before raising, so a listener already finds the video ready and can
            // show it from its callback without these lines overwriting what it changed.
            rewardedLoadLeft_ = -1;
            rewardedReady_ = true;
            rewardedLoaded_.Raise();
        }
    }
    SyncBanner();
}

// The strip follows the mediation's banner state, whoever asked for it.
void GameApplication::SyncBanner() {
    const bool want = adsMode_ == AdsMode::Normal && AdMediation::IsBannerShown();
    if (!want) {
        // Hiding clears the failure mark, so the next show tries the template again. While the
        // banner stays wanted, the mark prevents a new attempt and log line every frame.
        bannerFailed_ = false;
        if (engine::Node* n = banner_.Get()) GetWorld().Destroy(n);
        banner_.Reset();
        return;
    }
    if (banner_ || bannerFailed_) return;
    engine::Node* parent = AdvertParent();
    if (!parent) return;  // a view manager may still come
    auto tmpl = GetWorld().LoadTemplate(std::string(kBannerPath));
    engine::Node* node = tmpl ? GetWorld().Instantiate(tmpl.get(), parent) : nullptr;
    if (!node) {
        bannerFailed_ = true;
        Logger::Error("no banner template \"" + std::string(kBannerPath) + "\"; banner not drawn", kTag);
        return;
    }
    banner_ = node;
}

AdView* GameApplication::SpawnAdvert(std::string_view path, const char* what) {
    // One advert at a time. On a null return the callers answer their own callback, so the game is
    // not left waiting.
    if (currentAd_) {
        Logger::Warning(std::string("an advert is already on screen; ") + what + " closed at once", kTag);
        return nullptr;
    }
    engine::Node* parent = AdvertParent();
    if (!parent) {
        Logger::Warning(std::string("no view manager to show the ") + what + "; closed at once", kTag);
        return nullptr;
    }
    auto tmpl = GetWorld().LoadTemplate(std::string(path));
    engine::Node* node = tmpl ? GetWorld().Instantiate(tmpl.get(), parent) : nullptr;
    AdView* view = node ? node->GetComponent<AdView>() : nullptr;
    if (!view) {
        // A node without an AdView has nothing to take the closed callback, so it is removed
        // again.
        if (node) GetWorld().Destroy(node);
        Logger::Error("advert template \"" + std::string(path) + "\" is missing or has no AdView; " + what +
                          " closed at once",
                      kTag);
        return nullptr;
    }
    currentAd_ = view;
    return view;
}

void GameApplication::ShowInterstitial(const std::function<void()>& callbackClosed) {
    // Outside Normal mode nothing is spawned, yet the callback still runs, before this method
    // returns.
    AdView* view = adsMode_ == AdsMode::Normal ? SpawnAdvert(kInterstitialPath, "interstitial") : nullptr;
    if (!view) {
        if (callbackClosed) callbackClosed();
        return;
    }
    view->SetClosedCallback([callbackClosed](bool) {
        if (callbackClosed) callbackClosed();
    });
}

void GameApplication::ShowRewardedVideo(const std::function<void(bool)>& rewardedCallback,
                                        const std::function<void()>& /*closedCallback*/) {
    // Captures by reference, so it serves only the immediate answers. The closed callback runs
    // after this call has ended and therefore holds its own copy of rewardedCallback.
    auto answer = [&](bool earned) {
        if (rewardedCallback) rewardedCallback(earned);
    };
    // Instant answers true without an advert; Off answers false.
    if (adsMode_ != AdsMode::Normal) return answer(adsMode_ == AdsMode::Instant);
    if (!rewardedReady_) {
        Logger::Info("no rewarded video loaded yet; not rewarded", kTag);
        return answer(false);
    }
    AdView* view = SpawnAdvert(kRewardedPath, "rewarded video");
    if (!view) return answer(false);
    // The video is spent only once its view exists; a failed spawn leaves it ready for another
    // try.
    rewardedReady_ = false;
    // The advert may close after this object is gone, so the callback tests a reference rather
    // than using a bare pointer; the answer is delivered either way.
    engine::Ref<GameApplication> self(this);
    view->SetClosedCallback([self, rewardedCallback](bool earned) {
        // The next video loads first, so a callback that asks again sees it coming.
        if (GameApplication* app = self.Get()) app->StartRewardedLoad();
        if (rewardedCallback) rewardedCallback(earned);
    });
}

Event<>::Token GameApplication::RegisterRewardedLoadedCallback(std::function<void()> callback) {
    return rewardedLoaded_.Subscribe(std::move(callback));
}

void GameApplication::UnregisterRewardedLoadedCallback(Event<>::Token token) { rewardedLoaded_.Unsubscribe(token); }

// ---------------------------------------------------------------- tracking consent

void GameApplication::RequestAuthorizationTracking() {
    // Only an undecided status changes; one already settled stays, so repeated calls have no
    // further effect.
    if (trackingStatus_ == AuthorizationTrackingStatus::NOT_DETERMINED)
        trackingStatus_ = AuthorizationTrackingStatus::DENIED;
}

}  // namespace Orvex
