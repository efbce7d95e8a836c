// The start-up sequence, run from the boot scene: the main scene "Game" beside it, the boot scene
// gone, the splash over everything while the configuration arrives (from the services, or the
// offline copy when they are late), languages, the saved progress, then the level host's start-up.
// It stays alive afterwards, so a configuration the services deliver later is applied over the first.
#pragma once

#include <string>

#include "boot/GameConfig.h"
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "services/BasicEvent.h"

class BootExt : public engine::SingletonPersistent<BootExt> {
public:
    static constexpr const char* kGameScenePath = "Scenes/Game";
    static constexpr const char* kGameSceneName = "Game";
    static constexpr const char* kSplashPath = "UI/Views/Splash";
    // The services' wait, and when the loading view comes (both in seconds of the wait left).
    static constexpr float kServicesWaitSeconds = 5.0f;
    static constexpr float kShowLoadingBelowSeconds = 4.0f;
    // Longest wait for a configuration once the services have reported in; then the offline copy.
    static constexpr float kConfigWaitLimitSeconds = 10.0f;

    bool isGetConfigData = false;

    // A configuration from the services, as JSON text.
    void OnGameConfigLoaded(const std::string& data);
    // A configuration from the offline loader.
    void LoadGameConfigOffline(const Orvex::GameConfig& config);

    virtual engine::Routine StartLoadingGame(std::string splashScreenPath);
    engine::Routine ShowLoadingView();

    // The sequence has handed over to the level host and ended.
    bool HasHandedOver() const { return handedOver_; }
    // How many times ShowLoadingView ran, and whether the offline copy was loaded by the boot itself.
    int LoadingViewsShown() const { return loadingViews_; }
    bool LoadedOffline() const { return loadedOffline_; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine Run();
    // Steps shared by both apply paths, after the path's own copies.
    void ApplyTail(const Orvex::GameConfig& config);
    bool ForceLoadDefault() const;

    Orvex::Event<const std::string&>::Token configToken_ = 0;
    bool subscribed_ = false;
    bool handedOver_ = false;
    bool loadedOffline_ = false;
    int loadingViews_ = 0;
};
