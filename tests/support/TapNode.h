// A finger's tap on the centre of a UI node's laid-out rectangle, for tests that build their own world
// with an event system (the game's own session has PlaySession's taps).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEventSystem.h"

namespace pd::test {

// Taps `times` times within one frame, then runs that frame.
inline void TapNode(engine::World& world, engine::ui::UIEventSystem& events, engine::Node* node, int times = 1) {
    ASSERT_NE(node, nullptr);
    std::vector<engine::ui::UIRaycastHit> hits;
    events.RaycastAll({0, 0}, hits);  // lays every canvas out afresh
    auto* rt = node->GetComponent<engine::ui::RectTransform>();
    ASSERT_NE(rt, nullptr) << node->Name();
    const auto& r = rt->ScreenRectPx();
    const engine::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    for (int i = 0; i < times; ++i) {
        world.GetInput().QueuePointerDown(0, centre);
        world.GetInput().QueuePointerUp(0, centre);
    }
    world.RunFrame(0.02f);
}

}  // namespace pd::test
