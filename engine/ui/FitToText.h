// Sizes a box (a tag's pill) to its text: the width of the label's text at its asked size plus
// `padding` on each side, kept between `minWidth` and `maxWidth` (0: no limit), in canvas units. The box
// grows about its pivot, so a tag pinned by its left edge grows to the right. A text wider than
// `maxWidth` allows is left to the label's own shrinking.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::ui {

class Label;

class FitToText : public Component {
public:
    void Fields(FieldVisitor& v) override;

    Ref<Label> label;
    float padding = 16;
    float minWidth = 0;
    float maxWidth = 0;

    // The width for a text `naturalWidth` units wide (the label's unwrapped width).
    float WidthFor(float naturalWidth) const;
};

}  // namespace engine::ui
