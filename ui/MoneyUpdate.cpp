/*
 * Shows the balance on a label and animates it towards each new value. OnEnable sets the number
 * directly and subscribes to both controller events, and OnDisable undoes this. A change event
 * starts CountRoutine, which moves currentMoney and awaits Pulse for each step, where the label is
 * redrawn. isRunUpdate keeps a single count running.
 */
#include "ui/MoneyUpdate.h"

#include <cstdio>
#include <cstdlib>

#include "engine/anim/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/ui/Label.h"
#include "ui/MetaController.h"

void MoneyUpdate::Fields(engine::FieldVisitor& v) {
    v.Field("txtMoney", txtMoney);
    v.Field("_outOfMoney", _outOfMoney);
}

std::string MoneyUpdate::MoneyText(int amount) {
    char buf[32];
    // Seven significant digits: 9999999 prints in full, while 10000000 becomes "1E+07".
    std::snprintf(buf, sizeof buf, "%.7G", double(float(amount)));
    return buf;
}

void MoneyUpdate::OnEnable() {
    MetaController* meta = MetaController::Instance();
    if (!meta) return;
    currentMoney = meta->Money();
    Show();
    // Listens to the controller's events while enabled.
    if (Orvex::BasicEvent* e = meta->MoneyChangeEvent.Get()) {
        changeEvent_ = e;
        changeToken_ = e->AddListener([ref = engine::Ref<MoneyUpdate>(this)] {
            if (MoneyUpdate* m = ref.Get()) m->OnUpdateMoney();
        });
    }
    if (Orvex::BasicEvent* e = meta->OutofMoney.Get()) {
        outEvent_ = e;
        outToken_ = e->AddListener([ref = engine::Ref<MoneyUpdate>(this)] {
            if (MoneyUpdate* m = ref.Get()) m->OnNotEnougMoney();
        });
    }
}

void MoneyUpdate::OnDisable() {
    if (Orvex::BasicEvent* e = changeEvent_.Get()) e->RemoveListener(changeToken_);
    if (Orvex::BasicEvent* e = outEvent_.Get()) e->RemoveListener(outToken_);
    changeToken_ = outToken_ = 0;
    // A count stopped by the switch-off must not block the next one.
    isRunUpdate = false;
    // A pulse stopped halfway would otherwise leave the label enlarged.
    SetScale(1);
}

void MoneyUpdate::OnUpdateMoney() {
    // A change during a count is not lost, because the last pulse reads the balance again. A
    // disabled label catches up in OnEnable.
    if (isRunUpdate || !IsActiveAndEnabled()) return;
    isRunUpdate = true;
    StartRoutine(CountRoutine());
}

void MoneyUpdate::OnNotEnougMoney() {
    if (engine::Animator* a = _outOfMoney.Get()) a->SetTrigger("active");
}

engine::Routine MoneyUpdate::CountRoutine() {
    co_await engine::NextFrame{};
    MetaController* meta = MetaController::Instance();
    int balance = meta ? meta->Money() : currentMoney;
    // Widened first, since the difference of two ints can overflow int.
    const long long diff = (long long)balance - currentMoney;
    long long step = 0;
    // A difference under 5 would give a step of 0, so the number goes straight to the balance and
    // the five pulses repeat it. From 100 to 1103 the step is 200: 300, 500, 700, 900, then 1103.
    if (std::llabs(diff) < 5) currentMoney = balance;
    else step = diff / 5;
    for (int p = 0; p < 5; ++p) {
        if (p < 4) {
            currentMoney = int(currentMoney + step);
        } else {
            // Read again to take in changes made during the count and the remainder lost by the
            // division. If the controller is gone, the balance read earlier stands.
            if ((meta = MetaController::Instance())) balance = meta->Money();
            currentMoney = balance;
        }
        co_await Pulse();
    }
    isRunUpdate = false;
}

engine::Routine MoneyUpdate::Pulse() {
    for (int i = 0; i <= 4; ++i) {
        SetScale(1.0f + 0.02f * float(i));
        co_await engine::WaitForEndOfFrame{};
    }
    co_await engine::WaitForSeconds{0.02f};
    // The text changes only after the first run has brought the scale to 1.08.
    Show();
    for (int i = 5; i >= 1; --i) {
        SetScale(1.1f - 0.02f * float(i));
        co_await engine::WaitForEndOfFrame{};
    }
    // Ends at exactly 1, so successive pulses do not build up scale.
    SetScale(1);
    co_await engine::WaitForSeconds{0.02f};
}

void MoneyUpdate::Show() {
    if (engine::ui::Label* l = txtMoney.Get()) l->SetText(MoneyText(currentMoney));
}

void MoneyUpdate::SetScale(float s) {
    if (engine::ui::Label* l = txtMoney.Get()) l->GetNode()->SetLocalScale({s, s, 1});
}
