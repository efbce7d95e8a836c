/*
 * Calls the block's own EndAppear when the animation reports the event of that name; other events
 * and an empty reference are ignored.
 */
#include "gameplay/BlockAnimProxy.h"

#include "engine/core/Node.h"
#include "gameplay/Block.h"

namespace Plumdrop {

void BlockAnimProxy::Fields(engine::FieldVisitor& v) { v.Field("block", block); }

void BlockAnimProxy::EndAppear() {
    if (Block* b = block.Get()) b->EndAppear();
}

void BlockAnimProxy::OnAnimationEvent(std::string_view event) {
    if (event == "EndAppear") EndAppear();
}

}  // namespace Plumdrop
