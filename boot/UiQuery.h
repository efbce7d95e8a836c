// What is on screen and what a press would reach, in window pixels (origin top-left): the state
// dump and the bot read the UI the way a player looks at it.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/render/UiBatch.h"

namespace engine {
class Node;
class World;
namespace ui {
class Button;
class Label;
}  // namespace ui
}  // namespace engine

namespace boot {

struct ButtonOnScreen {
    engine::ui::Button* button = nullptr;
    std::string_view view;  // the name of the canvas root it is drawn under
    engine::ScreenRect rect;
    bool takesInput = false;  // a press at its centre would reach it now
    engine::Vec2 Centre() const { return {rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f}; }
};

struct LabelOnScreen {
    engine::ui::Label* label = nullptr;
    std::string_view view;
    engine::ScreenRect rect;
};

// Lays every drawn canvas out for the current screen, then visits its active buttons and its visible
// labels, lowest canvas first, in drawing order.
void VisitUi(engine::World& world, const std::function<void(const ButtonOnScreen&)>& onButton,
             const std::function<void(const LabelOnScreen&)>& onLabel = {});

// The button `name` of the view (canvas root) `view`, when it is on screen.
std::optional<ButtonOnScreen> FindButton(engine::World& world, std::string_view view, std::string_view name);

}  // namespace boot
