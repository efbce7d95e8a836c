// Where a UI element sits: anchors in its parent's rectangle, a pivot, a position and a size, all in the
// canvas's reference units with y pointing down (anchor (0, 0) is the parent's top-left corner).
// The canvas lays the tree out each frame; the node's local scale scales the element about its pivot.
#pragma once

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/UiBatch.h"

namespace engine::ui {

class Canvas;
class Image;
class Label;
class Button;
class ScrollArea;
class TextInput;
class OpacityGroup;
class FitToText;

// A rectangle in canvas units (y down).
struct UIRect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const UIRect&) const = default;
};

// The UI components of one node, looked up once and again only when the node's components change.
struct UIParts {
    Image* image = nullptr;
    Label* label = nullptr;
    Button* button = nullptr;
    ScrollArea* scroll = nullptr;
    TextInput* input = nullptr;
    OpacityGroup* group = nullptr;
    FitToText* fit = nullptr;
    // A child label keeps clear of a sibling icon: the two may change sides in right-to-left text.
    bool iconPairs = false;
    size_t componentCount = size_t(-1);
    void Refresh(const Node& node);
};

class RectTransform : public Component {
public:
    void Fields(FieldVisitor& v) override;
    void OnAnimatedValue(std::string_view property, float value) override;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // The rectangle inside a parent's rectangle, before any scale.
    UIRect Compute(const UIRect& parent) const;
    // Anchors and size for a fixed rectangle of `size` at `position` from the parent's top-left.
    void SetTopLeft(Vec2 position, Vec2 size);
    // Fills the parent, inset by `inset` on every side.
    void SetStretch(float inset = 0);

    // Results of the last layout: screen pixels (scale and parents included) and canvas units.
    const ScreenRect& ScreenRectPx() const { return screenRect_; }
    const UIRect& LocalRect() const { return localRect_; }

    UIParts& Parts() { return parts_; }

private:
    friend class Canvas;
    ScreenRect screenRect_;
    UIRect localRect_;
    UIParts parts_;
};

}  // namespace engine::ui
