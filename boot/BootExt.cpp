/*
 * Takes the program from the boot scene to a started level. Start launches a single routine that
 * loads the main scene, drops the boot scene, subscribes to the services' configuration and then
 * waits for it behind a splash. The configuration comes in through that event or, when it takes
 * too long, through an offline load; both handlers set isGetConfigData, which releases the wait,
 * and finish in ApplyTail. Saved progress and the level host's start-up come after that wait.
 */
#include "boot/BootExt.h"

#include "boot/NewVersionChecker.h"
#include "boot/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/Game.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "localization/Localization.h"
#include "services/GameApplication.h"
#include "services/Logger.h"
#include "storage/OfflineData.h"
#include "storage/StoreKeys.h"
#include "ui/UIManager.h"

namespace {

constexpr std::string_view kTag = "[Orvex]";

// The stored or the desktop's language; its texts and font are in place by the time the view behind
// the splash is built.
void InitializeLocalizationIfPresent() {
    if (Localization* loc = Localization::Instance()) loc->Initialize();
}

// What a configuration without a board list leaves in place: the packaged boards, by name.
std::vector<std::string> PackagedBoardNames() {
    std::vector<std::string> names;
    for (int n = 1; n <= Plumdrop::Level::TotalLevel; ++n) names.push_back("Level_" + std::to_string(n));
    return names;
}

}  // namespace

void BootExt::Start() { StartRoutine(Run()); }

void BootExt::OnDestroy() {
    // The routine may be cut short before it subscribes, so the token is used only once
    // subscribed_ is set, and the application may already be gone by now.
    if (subscribed_)
        if (Orvex::GameApplication* app = Orvex::GameApplication::Instance())
            app->OnGameConfigLoaded.Unsubscribe(configToken_);
    subscribed_ = false;
    engine::SingletonPersistent<BootExt>::OnDestroy();
}

engine::Routine BootExt::Run() {
    engine::World& world = GetWorld();
    world.GetTime().targetFrameRate = 60;
    world.GetInput().SetMultiTouchEnabled(false);

    auto load = world.LoadSceneAsync(kGameScenePath);
    if (!load) {
        Orvex::Logger::Error(std::string("the main scene \"") + kGameScenePath + "\" is not in the build list", kTag);
        co_return;
    }
    co_await load;
    world.SetActiveScene(world.SceneByName(kGameSceneName));
    for (engine::Scene* scene : world.LoadedScenes())
        if (scene->BuildIndex() == 0) {
            if (auto unload = world.UnloadSceneAsync(scene)) co_await unload;
            break;
        }

    while (!Orvex::GameApplication::Instance()) co_await engine::NextFrame{};
    while (!GameManager::Instance()) co_await engine::NextFrame{};

    // The callback can outlive this component, so it holds a Ref and looks the object up at each
    // call instead of keeping a bare this.
    engine::Ref<BootExt> self(this);
    configToken_ = Orvex::GameApplication::Instance()->OnGameConfigLoaded.Subscribe([self](const std::string& data) {
        if (BootExt* boot = self.Get()) boot->OnGameConfigLoaded(data);
    });
    subscribed_ = true;

    co_await StartLoadingGame(kSplashPath);

    handedOver_ = true;
    engine::log::Info("[App]", "start-up done");
    // The store is asked about newer builds only where there is an API to ask.
    if (Orvex::GameApplication* app = Orvex::GameApplication::Instance(); app && !app->ApiBaseUrl().empty())
        if (NewVersionChecker* checker = NewVersionChecker::Instance()) checker->StartCheckingNewVersion();
}

bool BootExt::ForceLoadDefault() const {
    const Orvex::GameApplication* app = Orvex::GameApplication::Instance();
    if (!app) return true;
    // A stored "41" against a running "42" gives true, equal numbers give false. The result goes
    // to the offline load as its second argument.
    return Orvex::OfflineData::GetString(Orvex::StoreKeys::BUILD_NUMBER, "") != app->GetGameInfo().buildNumber;
}

engine::Routine BootExt::StartLoadingGame(std::string splashScreenPath) {
    while (!UIManager::Instance()) co_await engine::NextFrame{};
    UIManager::Instance()->PushView(splashScreenPath, UILayer::OVERLAY);
    co_await UIManager::Instance()->WaitForReady();

    float waitingTime = kServicesWaitSeconds;
    const float timeChangeLoading = kShowLoadingBelowSeconds;
    bool isWait = true;
    bool loadOffline = false;
    bool isLoadingScene = false;
    while (isWait) {
        const Orvex::GameApplication* app = Orvex::GameApplication::Instance();
        if (app && app->HasLoaded()) isWait = false;
        waitingTime -= GetWorld().GetTime().Delta();
        // Tested after HasLoaded, so if the services report in during the very frame the budget
        // runs out, the offline path is still taken.
        if (waitingTime <= 0) {
            isWait = false;
            loadOffline = true;
        }
        // The threshold is compared with the time left, not the time spent: with 5 s to wait and a
        // threshold of 3, this would run after just over 2 s. The flag keeps it to one time.
        if (waitingTime < timeChangeLoading && !isLoadingScene) {
            isLoadingScene = true;
            co_await ShowLoadingView();
            co_await engine::NextFrame{};
        } else {
            co_await engine::NextFrame{};
        }
    }
    // Services that load early end the loop before the threshold, so the loading step is made up
    // for here and happens once on either path.
    if (!isLoadingScene) co_await ShowLoadingView();

    engine::Ref<BootExt> self(this);
    auto offline = [self](const Orvex::GameConfig& config) {
        if (BootExt* boot = self.Get()) boot->LoadGameConfigOffline(config);
    };
    if (loadOffline) {
        Orvex::Logger::Warning("the services did not load within 5 s; the offline configuration is used", kTag);
        loadedOffline_ = true;
        co_await Orvex::SDK::RemoteConfig::Instance().LoadOfflineConfig(offline, ForceLoadDefault());
    } else {
        co_await engine::WaitForSeconds{0.5f};
    }

    // Services that report in but never deliver would keep the splash up for good: after a while
    // the offline copy is taken instead.
    float waited = 0;
    // Passes straight through if a handler has already set the flag. The count starts at zero, so
    // this limit comes on top of the wait above.
    while (!isGetConfigData && waited < kConfigWaitLimitSeconds) {
        co_await engine::NextFrame{};
        waited += GetWorld().GetTime().UnscaledDelta();
    }
    if (!isGetConfigData) {
        Orvex::Logger::Warning("no configuration arrived within " + std::to_string(int(kConfigWaitLimitSeconds)) +
                                   " s; the offline configuration is used",
                               kTag);
        loadedOffline_ = true;
        co_await Orvex::SDK::RemoteConfig::Instance().LoadOfflineConfig(offline, ForceLoadDefault());
    }
    InitializeLocalizationIfPresent();

    while (!GameManager::Instance()) co_await engine::NextFrame{};
    GameManager::Instance()->LoadData();

    if (UIManager* ui = UIManager::Instance()) {
        ui->PopView(UILayer::OVERLAY);
        co_await ui->WaitForReady();
    }

    Game* game = Game::Instance();
    if (!game) {
        Orvex::Logger::Error("the main scene has no Game host; nothing to play", kTag);
        co_return;
    }
    co_await game->StartRoutine(game->Startup());
    co_await GetWorld().UnloadUnusedAssets();
}

engine::Routine BootExt::ShowLoadingView() {
    // Brings up no view of its own: it counts the request and gives away one frame, while the
    // splash stays up.
    ++loadingViews_;
    co_await engine::NextFrame{};
}

void BootExt::OnGameConfigLoaded(const std::string& data) {
    std::string error;
    // Text that does not parse leaves isGetConfigData as it was, so a loading routine still
    // waiting falls back to the offline copy at its limit. The subscription lasts until OnDestroy,
    // so a configuration arriving after that is still applied over the offline values.
    const auto config = Orvex::GameConfig::FromJson(data, "the services' configuration", &error);
    if (!config) {
        Orvex::Logger::Error(error + "; nothing applied", kTag);
        return;
    }
    isGetConfigData = true;
    GameManager* gm = GameManager::Instance();
    if (!gm) {
        Orvex::Logger::Error("no game manager to apply the configuration to", kTag);
        return;
    }
    gm->discordLink = config->discordLink;
    gm->PercentGift = config->PercentGift;
    gm->homeCrosspos = config->homeCrosspos;
    gm->isShowEndImage = config->isShowEndImage;
    gm->attMinLevel = config->attMinLevel;
    gm->checkiOS145 = config->checkiOS145;
    gm->OnCheckSetupAds();
    gm->TimeShowingOffer = config->TimeShowingOffer;
    // The services' copy leaves the chain delay to the game manager.
    ApplyTail(*config);
}

void BootExt::LoadGameConfigOffline(const Orvex::GameConfig& config) {
    isGetConfigData = true;
    GameManager* gm = GameManager::Instance();
    if (!gm) {
        Orvex::Logger::Error("no game manager to apply the configuration to", kTag);
        return;
    }
    gm->discordLink = config.discordLink;
    gm->PercentGift = config.PercentGift;
    gm->homeCrosspos = config.homeCrosspos;
    gm->isShowEndImage = config.isShowEndImage;
    gm->TimeShowingOffer = config.TimeShowingOffer;
    gm->DelayTimeChain = config.DelayTimeChain;
    gm->attMinLevel = config.attMinLevel;
    gm->checkiOS145 = config.checkiOS145;
    gm->OnCheckSetupAds();
    ApplyTail(config);
}

// Shared end of both handlers. It uses the game manager unchecked, so a caller must have made sure
// there is one, as both do; the application may be absent.
void BootExt::ApplyTail(const Orvex::GameConfig& config) {
    GameManager* gm = GameManager::Instance();
    Orvex::GameApplication* app = Orvex::GameApplication::Instance();
    if (app) app->SetDebugCode(config.debugCode);
    // A list that is present but empty is passed on as it is; only an absent one brings in the
    // packaged names.
    gm->GenerateEpisodeList(config.levelsData ? *config.levelsData : PackagedBoardNames());
    gm->PushNotificationMinLevel = config.pushNotificationMinLevel;
    gm->RatingMinLevel = config.reviewLevel;
    gm->showarrow = config.showarrow;
    gm->isShowAds = config.showAds;
    gm->debugCode = config.debugCode;
    // Comes after the last game manager field, so whatever this sets off finds the new values in
    // place.
    if (app) app->OnConfigApplied();
    Orvex::Logger::Info("configuration \"" + config.cfgId + "\" applied", kTag);
}
