/*
 * Keeps a vertical scroll offset within its range while it is dragged, coasts or follows the end
 * of the content. SetExtents supplies the heights that MaxScroll, and so every clamp, relies on.
 * Drag builds up a velocity, which Update spends once EndDrag has released it.
 */
#include "engine/ui/ScrollArea.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"

namespace engine::ui {

void ScrollArea::Fields(FieldVisitor& v) {
    v.Field("content", content_);
    v.Field("inertia", inertia_);
    v.Field("stickToEnd", stickToEnd_);
    v.Field("decelerationRate", decelerationRate_);
}

Node* ScrollArea::Content() const {
    if (Node* n = content_.Get()) return n;
    const auto& kids = GetNode()->Children();
    return kids.empty() ? nullptr : kids.front();
}

float ScrollArea::MaxScroll() const { return std::max(0.0f, contentHeight_ - viewHeight_); }

void ScrollArea::SetScroll(float s) { scroll_ = std::clamp(s, 0.0f, MaxScroll()); }

void ScrollArea::SetNormalizedPosition(float t) {
    SetScroll(t * MaxScroll());
    followEnd_ = t >= 1;
    if (followEnd_) velocity_ = 0;
}

void ScrollArea::SetExtents(float viewHeight, float contentHeight) {
    viewHeight_ = viewHeight;
    contentHeight_ = contentHeight;
    // A drag in progress keeps its offset, so growing content does not pull the list from under
    // the finger.
    if (FollowsEnd() && !dragging_) scroll_ = MaxScroll();
}

// Half a unit of slack: the end is where the player left it, not an exact float.
void ScrollArea::NoteWhetherAtEnd() { followEnd_ = scroll_ >= MaxScroll() - 0.5f; }

void ScrollArea::BeginDrag() {
    dragging_ = true;
    velocity_ = 0;
}

void ScrollArea::Drag(float dy, float dt) {
    // Finger down moves the content down, toward the top of the list.
    SetScroll(scroll_ - dy);
    NoteWhetherAtEnd();
    // Averages with the previous velocity to smooth uneven input: from rest, dy = -8 in 0.016 s is
    // a sample of 500 and gives 250.
    if (dt > 0) velocity_ = Lerp(velocity_, -dy / dt, 0.5f);
}

void ScrollArea::EndDrag() {
    dragging_ = false;
    if (!inertia_) velocity_ = 0;
}

void ScrollArea::Update() {
    if (dragging_ || velocity_ == 0) return;
    float dt = GetWorld().GetTime().UnscaledDelta();
    SetScroll(scroll_ + velocity_ * dt);
    NoteWhetherAtEnd();
    // The power makes the decay independent of frame rate: two half-second steps at 0.135 keep
    // about 0.367 each, 0.135 together.
    velocity_ *= std::pow(decelerationRate_, dt);
    if (std::fabs(velocity_) < 1.0f || scroll_ <= 0 || scroll_ >= MaxScroll()) velocity_ = 0;
}

}  // namespace engine::ui
