// Sits on the block's animated child and passes the appear clip's last-frame event to the block.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Plumdrop {

class Block;

class BlockAnimProxy : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    engine::Ref<Block> block;

    void EndAppear();
    void OnAnimationEvent(std::string_view event) override;
};

}  // namespace Plumdrop
