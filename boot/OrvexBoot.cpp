/*
 * Provides a GameApplication in Awake if none exists, then in Start copies the four switches into
 * a loading configuration and hands it to Load. Start relies on Awake having run first, and Fields
 * gives the switches the names under which scene data sets them.
 */
#include "boot/OrvexBoot.h"

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "services/GameApplication.h"
#include "services/Logger.h"

namespace Orvex {

void OrvexBoot::Fields(engine::FieldVisitor& v) {
    v.Field("forceOfflineData", forceOfflineData);
    v.Field("setupAdsAtStart", setupAdsAtStart);
    v.Field("showBannerAfterLoad", showBannerAfterLoad);
    v.Field("showATTPopup", showATTPopup);
}

void OrvexBoot::Awake() {
    Logger::EnableLog = true;
    // An existing instance is kept, so entering the scene again does not make a second one.
    if (!GameApplication::Instance()) GetWorld().CreateNode("GameApplication")->AddComponent<GameApplication>();
}

void OrvexBoot::Start() {
    GameApplication* app = GameApplication::Instance();
    if (!app) {
        Logger::Error("the services could not be started", "[Orvex]");
        return;
    }
    GameApplicationLoadingConfig config;
    config.ForceOfflineData = forceOfflineData;
    config.SetupAdsAtStart = setupAdsAtStart;
    config.ShowBannerAfterLoad = showBannerAfterLoad;
    config.ShowATTPopup = showATTPopup;
    app->Load(config);
}

}  // namespace Orvex
