// A full-screen house advert on top of every view: an interstitial whose close button appears after a
// short wait, or a rewarded video whose countdown must run out before the reward counts. Times are
// real (unscaled) seconds, so a paused game does not hold the advert open.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Node;
namespace ui {
class Button;
class Label;
}
}  // namespace engine

namespace Orvex {

class AdView : public engine::Component {
public:
    // Runs once, when the advert goes away; `earned` is true only for a rewarded video watched to its end.
    using ClosedCallback = std::function<void(bool earned)>;

    void Fields(engine::FieldVisitor& v) override;

    void SetClosedCallback(ClosedCallback callback) { onClosed_ = std::move(callback); }
    // The close button: ignored until the button has appeared.
    void OnCloseAd();
    // The call to action ("Play now", "Keep merging"): this house advert is for the game being played,
    // so it takes the player back to it, as the close button does but only once the advert has run its
    // course (an interstitial's wait, a rewarded video to its end, so the reward is never lost by it).
    // Until then it is greyed and a press does nothing.
    void OnCallToAction();
    bool CallToActionReady() const { return rewarded ? Earned() : CanClose(); }

    bool CanClose() const;
    bool Earned() const { return rewarded && elapsed_ >= duration; }
    bool IsClosing() const { return closing_; }
    float Elapsed() const { return elapsed_; }

    // Designer values.
    bool rewarded = false;
    float closeDelay = 2.0f;  // interstitial: seconds before the close button appears
    float duration = 5.0f;    // rewarded: seconds to watch for the reward
    engine::Ref<engine::Node> btnClose;
    engine::Ref<engine::ui::Label> txtCountdown;
    engine::Ref<engine::Node> objEarned;
    engine::Ref<engine::ui::Button> btnAction;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Refresh();
    void Report(bool earned);

    ClosedCallback onClosed_;
    float elapsed_ = 0;
    int shownSeconds_ = -1;
    bool closing_ = false;
    bool reported_ = false;
};

}  // namespace Orvex
