/*
 * Wires the view's template handlers by name; a press on the rating button plays the accept sound,
 * records the event, opens the store page and leaves the view open.
 */
#include "ui/RateView.h"

#include "engine/ui/HandlerTable.h"
#include "services/TrackingManager.h"
#include "ui/RegisterViewComponents.h"
#include "ui/UIManager.h"

void RateView::Awake() {
    UIView::Awake();
    auto& h = views::Handlers(*this);
    h.RegisterHandler("OnRatingButtonPressed", [this] { OnRatingButtonPressed(); });
    h.RegisterHandler("OnClose", [this] { OnClose(); });
}

void RateView::OnRatingButtonPressed() {
    views::PlaySfx(UIManager::SFX_UI_ACCEPT);
    Orvex::TrackingManager::SendEvent("press_rating");
    views::OpenStoreLink();
}
