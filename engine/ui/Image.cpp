#include "engine/ui/Image.h"

#include "engine/core/Fields.h"

namespace engine::ui {

void Image::Fields(FieldVisitor& v) {
    v.Field("color", color_);
    v.Field("sprite", sprite_);
    v.Field("fillAmount", fillAmount_);
    v.Field("raycastTarget", raycastTarget_);
}

}  // namespace engine::ui
