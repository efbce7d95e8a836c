// An on/off indicator: one object shown while on, another while off.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Node;
}

class StatusImage : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    void OnSetActive(bool isActive);

    engine::Ref<engine::Node> objActive;
    engine::Ref<engine::Node> objInActive;
};
