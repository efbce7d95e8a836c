// A coin counter label: shows the balance when enabled and, on every balance change, counts to the
// new balance in five pulses (four equal steps, then the exact balance), the label swelling and
// shrinking a little on each.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "services/BasicEvent.h"

namespace engine {
class Animator;
namespace ui {
class Label;
}
}  // namespace engine

class MoneyUpdate : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;

    // Listener of the balance-change event: starts a count unless one runs.
    void OnUpdateMoney();
    // Listener of the not-enough-money event.
    void OnNotEnougMoney();

    int CurrentMoney() const { return currentMoney; }
    bool IsCounting() const { return isRunUpdate; }

    // The amount as a single-precision number in its general text form ("1234", "1.234568E+07").
    static std::string MoneyText(int amount);

    engine::Ref<engine::ui::Label> txtMoney;
    engine::Ref<engine::Animator> _outOfMoney;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine CountRoutine();
    engine::Routine Pulse();
    void Show();
    void SetScale(float s);

    int currentMoney = 0;
    bool isRunUpdate = false;
    Orvex::BasicEvent::Token changeToken_ = 0, outToken_ = 0;
    engine::Ref<Orvex::BasicEvent> changeEvent_, outEvent_;
};
