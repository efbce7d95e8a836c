// A two-state button (the language picker's entries): background and icon follow the state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "localization/ThemeController.h"

namespace engine::ui {
class Image;
class Label;
}  // namespace engine::ui

class CustomizeButton : public engine::Component {
public:
    enum class BUTTON_STATUS : int32_t { ACTIVE = 0, INACTIVE = 1 };

    void Fields(engine::FieldVisitor& v) override;

    void SetEnable(bool on);
    // The button's state (hides the component's own enabled flag on purpose: it is the button's).
    bool Enabled() const { return enable; }
    // Bound to the button's click.
    void OnButtonPressed();
    bool IsDirty() const { return isDirty; }

    engine::Ref<engine::ui::Image> CustomButton;
    engine::Ref<engine::ui::Image> ButtonIcon;
    std::vector<std::string> statusIcon;   // sprite per status
    std::vector<std::string> statusColor;  // background sprite per status
    std::vector<engine::Color> sttColor;   // background colour per status, when statusColor is short
    // The same from the theme's palette, followed on every theme change; win over sttColor while a
    // theme controller exists.
    std::vector<ThemeColorID> sttColorID;
    // The button's text, coloured per status from the palette (sttTextColorID) or, without a theme
    // controller, from sttTextColor.
    engine::Ref<engine::ui::Label> ButtonText;
    std::vector<ThemeColorID> sttTextColorID;
    std::vector<engine::Color> sttTextColor;
    std::function<void(CustomizeButton*)> pressedAction;

protected:
    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    // Background and text colours of the current status.
    void ApplyColors();

    bool enable = false;
    bool isDirty = false;
};
