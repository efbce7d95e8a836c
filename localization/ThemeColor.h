// Colours an image and/or a label from the theme's palette; re-applied on every theme change. A label's
// outline, if it has one, takes the palette's outline colour, so a dark halo does not weigh down a dark
// text on a light panel.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "localization/ThemeController.h"

namespace engine::ui {
class Image;
class Label;
}  // namespace engine::ui

class ThemeColor : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    void ApplyTheme();

    ThemeColorID _colorID = ThemeColorID::BACKGROUND_NORMAL;
    engine::Ref<engine::ui::Image> _imgTheme;
    engine::Ref<engine::ui::Label> txtTheme;

protected:
    void Start() override;
    void OnEnable() override { ApplyTheme(); }
    void OnDestroy() override;
};
