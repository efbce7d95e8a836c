// A UI picture: a sprite from an atlas (or a plain rectangle) tinted by a colour.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

class Image : public Component {
public:
    void Fields(FieldVisitor& v) override;

    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    // Sprite name in the UI atlas ("emoji/3", "panel_round"); empty draws a plain rectangle.
    const std::string& Sprite() const { return sprite_; }
    void SetSprite(std::string name) { sprite_ = std::move(name); }
    // 0..1 of the image shown, for bars.
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = Clamp01(f); }
    // Whether pointer raycasts stop at this image.
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

private:
    Color color_ = Color::White();
    std::string sprite_;
    float fillAmount_ = 1.0f;
    bool raycastTarget_ = true;
};

}  // namespace engine::ui
