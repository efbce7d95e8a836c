/*
 * Answers the consent view's button: it requests tracking authorization, has the game manager
 * check its ads setup and closes the view.
 */
#include "ui/ConsentView.h"

#include "engine/ui/HandlerTable.h"
#include "game/GameManager.h"
#include "services/GameApplication.h"
#include "ui/RegisterViewComponents.h"

void ATTView::Awake() {
    UIView::Awake();
    views::Handlers(*this).RegisterHandler("OnTrackingEnable", [this] { OnTrackingEnable(); });
}

void ATTView::OnTrackingEnable() {
    // Without the service the callback is skipped too, yet the ads check and the close still run.
    if (auto* services = Orvex::GameApplication::Instance()) {
        services->RequestAuthorizationTracking();
        if (callback) callback();
    }
    if (GameManager* gm = GameManager::Instance()) gm->OnCheckSetupAds();
    OnClose();
}
