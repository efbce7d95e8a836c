// Plays one configured effect when an interface event or animation calls TriggerSFX.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class SoundTrigger : public engine::Component {
public:
    int ID = -1;  // sound identifier; -1 plays nothing

    void Fields(engine::FieldVisitor& v) override { v.Field("ID", ID); }
    void TriggerSFX();
    // Animation clips call it by the event name "TriggerSFX".
    void OnAnimationEvent(std::string_view event) override;
};
