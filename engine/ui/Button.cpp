/*
 * Holds a button's look and press state and turns a click into calls, the listeners first and then
 * the handler that HandlerTable finds by name.
 */
#include "engine/ui/Button.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/HandlerTable.h"

namespace engine::ui {

void Button::Fields(FieldVisitor& v) {
    v.Field("onClick", onClick_);
    v.Field("interactable", interactable_);
    v.Field("pressedScale", pressedScale_);
    v.Field("pressedTint", pressedTint_);
    v.Field("disabledTint", disabledTint_);
    // Loaded data may bring another handler name, so the missing-handler warning is armed again.
    if (v.Reading()) warned_ = false;
}

void Button::SetOnClickName(std::string_view name) {
    onClick_.assign(name.data(), name.size());
    warned_ = false;
}

Color Button::Tint() const {
    // Disabled wins over held, even if the button was disabled during a press.
    if (!interactable_) return disabledTint_;
    return pressed_ ? pressedTint_ : Color::White();
}

void Button::Click() {
    if (!interactable_ || !IsActiveAndEnabled()) return;
    // Listeners may clear the list (a view closing itself): walk by index over what was there.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        // The copy keeps the function alive while it runs, even if it clears the list that held
        // it.
        auto l = listeners_[i];
        if (l) l();
        // A listener may have destroyed the button; the remaining listeners and the named handler
        // are then skipped.
        if (!IsAlive()) return;
    }
    if (onClick_.empty()) return;
    if (!HandlerTable::Dispatch(GetNode(), onClick_) && !warned_) {
        warned_ = true;
        log::Warning("[UI]", "Button '" + GetNode()->Name() + "': no handler '" + onClick_ +
                                 "' on its node or an ancestor; the click does nothing");
    }
}

}  // namespace engine::ui
