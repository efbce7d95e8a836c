// A pressable element. Its click is bound by handler name in the view template ("onClick": "OnBomb")
// and looked up when clicked (HandlerTable); code can add listeners too. While held it shrinks a
// little and darkens (pressed look); when not interactable it is greyed and ignores presses.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

class Button : public Component {
public:
    void Fields(FieldVisitor& v) override;

    const std::string& OnClickName() const { return onClick_; }
    void SetOnClickName(std::string_view name);
    void AddClickListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void ClearClickListeners() { listeners_.clear(); }

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    bool IsPressed() const { return pressed_; }

    // The look applied to the node's subtree while held or disabled.
    float PressedScale() const { return pressed_ && interactable_ ? pressedScale_ : 1.0f; }
    Color Tint() const;

    // Runs the listeners, then the named handler. An unknown name warns once and does nothing.
    void Click();

    // Pointer routing (UIEventSystem).
    void SetPressed(bool pressed) { pressed_ = pressed; }

private:
    std::string onClick_;
    bool interactable_ = true;
    float pressedScale_ = 0.94f;
    Color pressedTint_{0.82f, 0.82f, 0.82f, 1};
    Color disabledTint_{0.75f, 0.75f, 0.75f, 0.6f};
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
    bool warned_ = false;
};

}  // namespace engine::ui
