/*
 * Ties a rewarded advert to a button. Enabling it asks the application service whether an advert
 * is ready, shows the matching picture and registers for the loaded callback; disabling it takes
 * that registration back. A click passes through OnClick, which either calls the owner's callback
 * directly or starts the advert, whose end comes back through OnRewarded. The flag isRVready gates
 * the advert path and is set again by OnRVUpdate or by the next enable.
 */
#include "ui/BtnRV.h"

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/ui/HandlerTable.h"
#include "game/GameManager.h"
#include "services/GameApplication.h"
#include "services/TrackingManager.h"
#include "ui/RegisterViewComponents.h"
#include "ui/UIManager.h"

void BtnRV::Fields(engine::FieldVisitor& v) {
    v.Field("objLoading", objLoading);
    v.Field("objVideo", objVideo);
    v.Field("canClick", canClick);
}

void BtnRV::Awake() {
    views::Require(*this, "objLoading", objLoading);
    views::Require(*this, "objVideo", objVideo);
    // On the button's own node, so the button's "OnClick" finds this one before the view's.
    views::Handlers(*this).RegisterHandler("OnClick", [this] { OnClick(); });
}

void BtnRV::ShowReady(bool ready) {
    if (objVideo) objVideo->SetActive(ready);
    if (objLoading) objLoading->SetActive(!ready);
}

void BtnRV::OnEnable() {
    isRVready = false;
    auto* services = Orvex::GameApplication::Instance();
    isRVready = services && services->IsRewardedVideoReady();
    ShowReady(isRVready);
    if (services) {
        // The callback can arrive late, so it holds a Ref and checks it instead of using a bare
        // this.
        engine::Ref<BtnRV> self(this);
        loadedToken_ = services->RegisterRewardedLoadedCallback([self] {
            if (BtnRV* b = self.Get()) b->OnRVUpdate();
        });
    }
}

void BtnRV::OnDisable() {
    if (auto* services = Orvex::GameApplication::Instance()) services->UnregisterRewardedLoadedCallback(loadedToken_);
    // Zero means no registration is held; OnEnable stores a new token.
    loadedToken_ = 0;
}

void BtnRV::OnRVUpdate() {
    ShowReady(true);
    isRVready = true;
}

void BtnRV::OnClick() {
    if (!canClick) return;
    GameManager* gm = GameManager::Instance();
    // Debug mode grants at once, before the readiness test, so it works with no advert loaded.
    if (gm && gm->isDebugMode) {
        ShowReady(false);
        if (clickCallback) clickCallback();
        return;
    }
    if (!isRVready) return;
    // Cleared before the advert starts, so a second click while it is opening stops at the test
    // above.
    isRVready = false;
    if (UIManager* ui = UIManager::Instance()) ui->OnClickButton();
    // With no game manager the owner's callback runs without an advert.
    if (!gm) {
        if (clickCallback) clickCallback();
        return;
    }
    if (auto* services = Orvex::GameApplication::Instance()) {
        engine::Ref<BtnRV> self(this);
        services->ShowRewardedVideo([self](bool watched) {
            if (BtnRV* b = self.Get()) b->OnRewarded(watched);
        });
    }
}

void BtnRV::OnRewarded(bool watched) {
    ShowReady(false);
    Orvex::TrackingManager::SendEvent("RV_COMPLETE_BTN_REWARED");
    // An advert closed early still switches the picture to loading but grants nothing.
    if (watched && clickCallback) clickCallback();
}
