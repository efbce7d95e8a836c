// Vertical drag scrolling: the content child moves with the finger, stays inside the area, coasts a
// little after release, and everything in the area is clipped to its rectangle. With `stickToEnd`
// (a log), an area scrolled to the bottom stays there when its content or its own size changes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/math/Math.h"

namespace engine::ui {

class ScrollArea : public Component {
public:
    void Fields(FieldVisitor& v) override;

    // The node that moves; its first child when not set.
    Node* Content() const;
    void SetContent(Node* node) { content_ = node; }

    // Canvas units scrolled from the top, 0 .. MaxScroll().
    float Scroll() const { return scroll_; }
    void SetScroll(float s);
    float MaxScroll() const;
    // 0 at the top, 1 at the bottom (which, with `stickToEnd`, holds through later layouts).
    void SetNormalizedPosition(float t);
    bool StickToEnd() const { return stickToEnd_; }
    void SetStickToEnd(bool on) { stickToEnd_ = on; }
    // True while a sticky area follows its end.
    bool FollowsEnd() const { return stickToEnd_ && followEnd_; }
    // Coasting after release.
    void SetInertia(bool on) { inertia_ = on; }

    // Pointer routing (UIEventSystem): a drag of `dy` canvas units (down positive).
    void BeginDrag();
    void Drag(float dy, float dt);
    void EndDrag();
    bool IsDragging() const { return dragging_; }

    // Layout (Canvas): the area's and the content's heights in canvas units.
    void SetExtents(float viewHeight, float contentHeight);

protected:
    void Update() override;

private:
    Ref<Node> content_;
    bool inertia_ = true;
    bool stickToEnd_ = false;
    bool followEnd_ = true;  // scrolled to the end by code or by the player
    float decelerationRate_ = 0.135f;  // velocity kept after one second of coasting
    float scroll_ = 0;
    float velocity_ = 0;
    float viewHeight_ = 0, contentHeight_ = 0;
    bool dragging_ = false;
    void NoteWhetherAtEnd();
};

}  // namespace engine::ui
