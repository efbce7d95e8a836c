/*
 * Wires the update prompt's two buttons to handlers by name and, on load, hands the
 * cross-promotion button to the services.
 */
#include "ui/UpdateView.h"

#include "engine/core/Fields.h"
#include "engine/ui/HandlerTable.h"
#include "services/CrossPromo.h"
#include "services/TrackingManager.h"
#include "ui/RegisterViewComponents.h"
#include "ui/UIManager.h"

void UpdateView::Fields(engine::FieldVisitor& v) {
    UIView::Fields(v);
    v.Field("crossPromoButton", crossPromoButton);
}

void UpdateView::Awake() {
    UIView::Awake();
    auto& h = views::Handlers(*this);
    h.RegisterHandler("OnUpdateButtonPressed", [this] { OnUpdateButtonPressed(); });
    h.RegisterHandler("OnClose", [this] { OnClose(); });
}

void UpdateView::OnLoaded() {
    UIManager* ui = UIManager::Instance();
    // The second argument is true only when a manager exists and its overlay layer is empty; with
    // no manager the short circuit gives false.
    Orvex::CrossPromo::UpdateButton(crossPromoButton.Get(), ui && ui->IsLayerEmpty(UILayer::OVERLAY));
}

void UpdateView::OnUpdateButtonPressed() {
    views::PlaySfx(UIManager::SFX_UI_ACCEPT);
    Orvex::TrackingManager::SendEvent("press_update_game");
    views::OpenStoreLink();
}
