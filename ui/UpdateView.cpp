#include "ui/UpdateView.h"

#include "engine/core/Fields.h"
#include "engine/ui/HandlerTable.h"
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
    // Native adverts would be allowed only while OVERLAY is empty; nothing to refresh without a
    // cross-promotion component in the services.
}

void UpdateView::OnUpdateButtonPressed() {
    views::PlaySfx(UIManager::SFX_UI_ACCEPT);
    Orvex::TrackingManager::SendEvent("press_update_game");
    views::OpenLink(views::StoreLink());
}
