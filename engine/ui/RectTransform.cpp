/*
 * Works out a UI element's rectangle from its parent's, and caches which UI components its node
 * carries. Compute depends only on the parent rectangle and the public layout fields; SetTopLeft
 * and SetStretch overwrite those fields with presets, and animation writes to them directly, so a
 * change takes effect at the next Compute.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/FitToText.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/ScrollArea.h"
#include "engine/ui/TextInput.h"

namespace engine::ui {

void UIParts::Refresh(const Node& node) {
    // The initial count, the largest size_t, matches no real node, so the first call always fills
    // the cache.
    if (componentCount == node.Components().size()) return;
    componentCount = node.Components().size();
    image = node.GetComponent<Image>();
    label = node.GetComponent<Label>();
    button = node.GetComponent<Button>();
    scroll = node.GetComponent<ScrollArea>();
    input = node.GetComponent<TextInput>();
    group = node.GetComponent<OpacityGroup>();
    fit = node.GetComponent<FitToText>();
    // Children added later are noticed by the layout when it meets their label.
    iconPairs = false;
    for (const Node* child : node.Children())
        if (const Label* l = child->GetComponent<Label>(); l && l->ClearOf()) iconPairs = true;
}

void RectTransform::Fields(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
}

void RectTransform::OnAnimatedValue(std::string_view property, float value) {
    if (property == "anchoredPosition.x") anchoredPosition.x = value;
    else if (property == "anchoredPosition.y") anchoredPosition.y = value;
    else if (property == "sizeDelta.x") sizeDelta.x = value;
    else if (property == "sizeDelta.y") sizeDelta.y = value;
}

// The size is the anchor span plus sizeDelta, placed by its pivot. On x, with a parent 400 wide at
// 0, anchors 0.25 and 0.75, pivot 0.5, sizeDelta -20 and position 10: the span is 100 to 300, w is
// 180, the pivot lands at 210 and x is 120.
UIRect RectTransform::Compute(const UIRect& p) const {
    const float ax0 = p.x + p.w * anchorMin.x, ax1 = p.x + p.w * anchorMax.x;
    const float ay0 = p.y + p.h * anchorMin.y, ay1 = p.y + p.h * anchorMax.y;
    const float w = (ax1 - ax0) + sizeDelta.x, h = (ay1 - ay0) + sizeDelta.y;
    const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
    const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

void RectTransform::SetTopLeft(Vec2 position, Vec2 size) {
    // With anchors and pivot all at zero, Compute reduces to the parent's corner plus position.
    anchorMin = anchorMax = pivot = {0, 0};
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::SetStretch(float inset) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    anchoredPosition = {0, 0};
    // Doubled because sizeDelta covers both sides: an inset of 10 in a width of 400 leaves 380,
    // starting at 10.
    sizeDelta = {-2 * inset, -2 * inset};
}

}  // namespace engine::ui
