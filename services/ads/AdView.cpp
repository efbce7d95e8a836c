/*
 * Counts the advert's running time and decides when it may go away. Update adds each frame to
 * elapsed_, and Refresh turns that sum into the state of the buttons and countdown. A press, or
 * Update itself when there is no close button, ends in OnCloseAd. closing_ stops a second close,
 * and reported_ keeps the callback to one call however the advert ends.
 */
#include "services/ads/AdView.h"

#include <cmath>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Label.h"
#include "services/Logger.h"
#include "ui/RegisterViewComponents.h"

namespace Orvex {

namespace {
constexpr std::string_view kTag = "[Orvex]";
}

void AdView::Fields(engine::FieldVisitor& v) {
    v.Field("rewarded", rewarded);
    v.Field("closeDelay", closeDelay);
    v.Field("duration", duration);
    v.Field("btnClose", btnClose);
    v.Field("txtCountdown", txtCountdown);
    v.Field("objEarned", objEarned);
    v.Field("btnAction", btnAction);
}

void AdView::Awake() {
    // A template with nonsense times still closes: a broken value falls back to the usual one.
    if (!std::isfinite(closeDelay) || closeDelay < 0 || closeDelay > 30) {
        Logger::Warning("advert close delay " + std::to_string(closeDelay) + " is out of range; 2 s used", kTag);
        closeDelay = 2.0f;
    }
    if (!std::isfinite(duration) || duration < 0 || duration > 60) {
        Logger::Warning("rewarded length " + std::to_string(duration) + " is out of range; 5 s used", kTag);
        duration = 5.0f;
    }
    if (!btnClose) Logger::Warning(GetNode()->Name() + ": no close button; the advert closes by itself", kTag);
    engine::ui::HandlerTable* table = GetNode()->GetComponent<engine::ui::HandlerTable>();
    if (!table) table = GetNode()->AddComponent<engine::ui::HandlerTable>();
    table->RegisterHandler("OnCloseAd", [this] { OnCloseAd(); });
    table->RegisterHandler("OnCallToAction", [this] { OnCallToAction(); });
    if (objEarned) objEarned->SetActive(false);
    Refresh();
}

// A rewarded video can be closed at any moment, but before its end Earned() is false, so closing
// early reports no reward.
bool AdView::CanClose() const { return rewarded || elapsed_ >= closeDelay; }

void AdView::Update() {
    if (closing_) return;
    float dt = GetWorld().GetTime().UnscaledDelta();
    // A bad step is dropped: one NaN added to elapsed_ would stay there, and every later
    // comparison with it would be false.
    if (std::isfinite(dt) && dt > 0) elapsed_ += dt;
    Refresh();
    // Without a button nobody could close it: it ends on its own once closing is allowed.
    if (!btnClose && (rewarded ? Earned() : CanClose())) OnCloseAd();
}

void AdView::Refresh() {
    const float left = rewarded ? duration - elapsed_ : closeDelay - elapsed_;
    // Rounded up, so 1.2 s left shows 2. The 1e-4 taken off first absorbs float error: 3.00005 s
    // left shows 3, not 4.
    const int seconds = left > 0 ? int(std::ceil(left - 1e-4f)) : 0;
    if (btnClose) btnClose->SetActive(CanClose());
    if (objEarned) objEarned->SetActive(Earned());
    if (btnAction) btnAction->SetInteractable(CallToActionReady());
    if (txtCountdown) {
        txtCountdown->GetNode()->SetActive(seconds > 0);
        if (seconds != shownSeconds_ && seconds > 0)
            txtCountdown->SetText(rewarded ? views::LocalizeWithNumber("AD_REWARD_IN", seconds) : std::to_string(seconds));
    }
    shownSeconds_ = seconds;
}

void AdView::OnCloseAd() {
    if (closing_ || !CanClose()) return;
    closing_ = true;
    // Read before the node is destroyed. Should OnDestroy report first, the call below finds
    // reported_ set and does nothing.
    const bool earned = Earned();
    GetWorld().Destroy(GetNode());
    Report(earned);
}

void AdView::OnCallToAction() {
    if (CallToActionReady()) OnCloseAd();
}

void AdView::OnDestroy() {
    // Taken away by something else (its parent went): the caller still hears once.
    Report(Earned());
}

void AdView::Report(bool earned) {
    if (reported_) return;
    reported_ = true;
    // Moved out first: the callback may show the next advert.
    ClosedCallback cb = std::move(onClosed_);
    onClosed_ = nullptr;
    if (cb) cb(earned);
}

}  // namespace Orvex
