// Scene component that hands presses, drags and releases over the play area to the current level.
// It listens below the UI (UI handlers run first and take presses over interactive elements), and
// takes a press only while a level is present, so the pointer's drags and release follow it here.
#pragma once

#include "engine/core/Component.h"
#include "framework/EventData.h"

namespace Base {

class PointerRelay : public engine::Component {
public:
    // Input handlers run highest priority first; the UI toolkit registers above 0.
    static constexpr int kPriority = -100;

    bool IsListening() const { return handlerId_ != 0; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void StopListening();

    int handlerId_ = 0;
    PointerEventData record_;  // reused for every event
};

}  // namespace Base
