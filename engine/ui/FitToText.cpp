/*
 * Computes a box width from its text's width; Canvas applies the result during layout.
 */
#include "engine/ui/FitToText.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/ui/Label.h"

namespace engine::ui {

void FitToText::Fields(FieldVisitor& v) {
    v.Field("label", label);
    v.Field("padding", padding);
    v.Field("minWidth", minWidth);
    v.Field("maxWidth", maxWidth);
}

float FitToText::WidthFor(float naturalWidth) const {
    float w = std::max(naturalWidth + 2 * std::max(padding, 0.0f), minWidth);
    // A maximum below the minimum yields to it: minWidth 100 with maxWidth 80 gives 100.
    if (maxWidth > 0) w = std::min(w, std::max(maxWidth, minWidth));
    return w;
}

}  // namespace engine::ui
