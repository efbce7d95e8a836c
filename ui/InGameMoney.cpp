/*
 * Subscribes to the balance event while enabled and answers it by firing the "active" trigger,
 * with isRunning held from the trigger until the clip's end event comes back through
 * OnAnimationEvent.
 */
#include "ui/InGameMoney.h"

#include "engine/anim/Animator.h"
#include "engine/core/Fields.h"
#include "ui/MetaController.h"

void InGameMoney::Fields(engine::FieldVisitor& v) { v.Field("_animator", _animator); }

void InGameMoney::OnAnimationEvent(std::string_view event) {
    if (event == "OnAnimationDone") OnAnimationDone();
}

void InGameMoney::OnEnable() {
    MetaController* meta = MetaController::Instance();
    if (!meta || !meta->MoneyChangeEvent) return;
    // Kept so that OnDisable removes the token from the event that issued it, without asking
    // MetaController again.
    event_ = meta->MoneyChangeEvent;
    token_ = event_->AddListener([ref = engine::Ref<InGameMoney>(this)] {
        if (InGameMoney* m = ref.Get()) m->OnMoneyChange();
    });
}

void InGameMoney::OnDisable() {
    if (Orvex::BasicEvent* e = event_.Get()) e->RemoveListener(token_);
    token_ = 0;
    // A pulse cut short by disabling may never send its end event, and the flag would then block
    // later pulses.
    isRunning = false;
}

void InGameMoney::OnMoneyChange() {
    if (isRunning) return;
    isRunning = true;
    if (engine::Animator* a = _animator.Get()) a->SetTrigger("active");
    else isRunning = false;  // nothing would ever end the pulse
}

void InGameMoney::OnAnimationDone() { isRunning = false; }
