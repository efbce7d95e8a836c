// Multiplies the alpha of everything drawn in its subtree. At alpha 0 (when it blocks raycasts) the
// subtree is skipped by pointer raycasts too. The animator drives it through the property "alpha".
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

class OpacityGroup : public Component {
public:
    void Fields(FieldVisitor& v) override;
    void OnAnimatedValue(std::string_view property, float value) override;

    float Alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = Clamp01(a); }
    // False: the subtree is never hit by raycasts, whatever the alpha (a fading overlay that lets touches through).
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool on) { blocksRaycasts_ = on; }

private:
    float alpha_ = 1.0f;
    bool blocksRaycasts_ = true;
};

}  // namespace engine::ui
