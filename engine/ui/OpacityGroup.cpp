/*
 * Loads, saves and animates a subtree's opacity, keeping alpha within 0..1 after a read and on
 * each animated value.
 */
#include "engine/ui/OpacityGroup.h"

#include "engine/core/Fields.h"

namespace engine::ui {

void OpacityGroup::Fields(FieldVisitor& v) {
    v.Field("alpha", alpha_);
    v.Field("blocksRaycasts", blocksRaycasts_);
    if (v.Reading()) alpha_ = Clamp01(alpha_);
}

void OpacityGroup::OnAnimatedValue(std::string_view property, float value) {
    if (property == "alpha") SetAlpha(value);
}

}  // namespace engine::ui
