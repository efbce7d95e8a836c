// A label that pulses once when the balance changes; a pulse already running swallows the next.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "services/BasicEvent.h"

namespace engine {
class Animator;
}

class InGameMoney : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    void OnAnimationEvent(std::string_view event) override;

    void OnMoneyChange();
    // The "active" clip's end event.
    void OnAnimationDone();
    bool IsRunning() const { return isRunning; }

    engine::Ref<engine::Animator> _animator;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool isRunning = false;
    engine::Ref<Orvex::BasicEvent> event_;
    Orvex::BasicEvent::Token token_ = 0;
};

// Marks where a view shows the coin balance at the top; no behaviour of its own.
class TopMoneyController : public engine::Component {};
