// The root of a UI tree: lays its subtree out in a reference resolution (1080x1920 portrait) scaled to
// the screen, and builds the frame's draw list and hit list in sibling order. Canvases draw in sort
// order, lowest first; raycasts look from the highest down.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDrawList.h"

namespace engine::ui {

// An element pointer raycasts can hit, in drawing order.
struct UIElement {
    Node* node = nullptr;
    ScreenRect rect;
    UIClip clip;
};

class Canvas : public Component {
public:
    ~Canvas() override;
    void Fields(FieldVisitor& v) override;

    Vec2 referenceResolution{1080, 1920};
    // 0 scales by width, 1 by height, between them a blend (in log space) of the two.
    float matchWidthOrHeight = 0.5f;
    // On a screen narrower than the reference shape the scale goes no higher than the width allows,
    // so nothing laid out across the reference width leaves the screen.
    bool keepReferenceWidth = true;
    int sortOrder = 0;

    // Pixels per canvas unit for a screen of this size.
    static float ScaleFor(Vec2 screen, Vec2 reference, float match);
    float ScaleFactor() const { return scale_; }

    // Lays out the subtree for the screen and rebuilds the draw and hit lists.
    void Rebuild(Vec2 screenSize);
    const UIDrawList& Draws() const { return draws_; }
    const std::vector<UIElement>& Elements() const { return elements_; }

    // Active root canvases of `world` (not inside another canvas), lowest sort order first; equal
    // orders in the order they were enabled. Fills `out` (cleared first).
    static void Collect(const World& world, std::vector<Canvas*>& out);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Affine {
        Vec2 offset{0, 0};
        Vec2 scale{1, 1};
        Vec2 Apply(Vec2 p) const { return {offset.x + scale.x * p.x, offset.y + scale.y * p.y}; }
    };
    static Affine ScaleAbout(const Affine& a, Vec2 point, Vec2 s);
    void Fit(const Node& node, UIParts& parts, const RectTransform& rt, const UIRect& parentLocal, UIRect& local,
             bool mirror) const;
    // The children of `parent` that change sides in it: each label that reads right to left and the icon
    // it keeps clear of, so the icon leads the text. At most `out.size()`; returns how many.
    size_t MirroredChildren(const Node& parent, std::array<const Node*, 8>& out) const;
    void Visit(Node* node, bool root, const UIRect& parentLocal, const Affine& parentAff, float alpha, Color tint,
               const UIClip& clip, bool raycastable, float shift, bool mirror = false);

    float scale_ = 1.0f;
    UIDrawList draws_;
    std::vector<UIElement> elements_;
    uint64_t enableSeq_ = 0;
    double time_ = 0;
};

}  // namespace engine::ui
