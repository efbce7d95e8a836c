/*
 * Turns pointer events into presses, clicks, scroll drags and focus changes, and passes typed text
 * to the focused input. A Down raycasts the canvases and stores a Press under its pointer id;
 * later Drag and Up events look that record up, so they act on what was first pressed. Each
 * raycast made here refills hits_, so its contents last only until the next one. Text and keys
 * wait in one static queue shared by all event systems until an Update drains it.
 */
#include "engine/ui/UIEventSystem.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollArea.h"

namespace engine::ui {

namespace {
// Holds the enabled systems in the order they were enabled. Disabling removes an entry and
// enabling appends it, so a re-enabled system moves to the back, where Current() looks first.
std::vector<UIEventSystem*>& Systems() {
    static std::vector<UIEventSystem*> all;
    return all;
}

// Text is kept as an offset and length into the queue's character buffer, not as a view, because
// appending more text may move that buffer. Key events leave both at 0; text events carry a key
// value that Update does not read.
struct TextEvent {
    bool isKey;
    TextKey key;
    size_t offset, length;
};
// Two pairs of buffers: chars and events are filled by the Queue functions, workChars and work are
// drained by Update. Swapping them keeps their capacity from frame to frame.
struct TextQueue {
    std::string chars;
    std::vector<TextEvent> events;
    std::string workChars;
    std::vector<TextEvent> work;
};
TextQueue& Queue() {
    static TextQueue q;
    return q;
}

UIEventSystem::TextObserver& Observer() {
    static UIEventSystem::TextObserver o;
    return o;
}

// The search starts at `n` itself. A disabled component does not end it; the walk goes on to the
// next ancestor.
template <class T>
T* FindInParents(const Node* n) {
    for (; n; n = n->Parent())
        if (T* t = n->GetComponent<T>(); t && t->Enabled()) return t;
    return nullptr;
}
}  // namespace

void UIEventSystem::Fields(FieldVisitor& v) { v.Field("dragThreshold", dragThreshold); }

UIEventSystem* UIEventSystem::Current() {
    auto& all = Systems();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->IsAlive() && (*it)->IsActiveAndEnabled()) return *it;
    return nullptr;
}

// Erasing a pointer that is no longer listed does nothing, so this may follow OnDisable and
// OnDestroy, and no dangling pointer stays in the static list.
UIEventSystem::~UIEventSystem() { std::erase(Systems(), this); }

void UIEventSystem::Awake() {
    canvases_.reserve(16);
    hits_.reserve(32);
    presses_.reserve(4);
    // The handler captures `this`, so OnDestroy has to remove it. An id of 0 means no handler is
    // registered.
    handlerId_ = GetWorld().GetInput().AddHandler([this](const PointerEvent& e) { return OnPointer(e); },
                                                   kInputPriority);
}

void UIEventSystem::OnEnable() {
    if (std::find(Systems().begin(), Systems().end(), this) == Systems().end()) Systems().push_back(this);
}

void UIEventSystem::OnDisable() {
    std::erase(Systems(), this);
    // OnPointer ignores events while disabled, so the release would not reset the pressed look; it
    // is reset here before the records go.
    for (auto& p : presses_)
        if (Button* b = p.button.Get()) b->SetPressed(false);
    presses_.clear();
}

void UIEventSystem::OnDestroy() {
    std::erase(Systems(), this);
    if (handlerId_) GetWorld().GetInput().RemoveHandler(handlerId_);
    handlerId_ = 0;
}

// Canvases and their elements come in drawing order, so walking both backwards gives the topmost
// hit first. A point must lie in the element's rectangle and in its clip, so a row scrolled out of
// view is not hit.
void UIEventSystem::RaycastAll(Vec2 p, std::vector<UIRaycastHit>& out) {
    out.clear();
    Canvas::Collect(GetWorld(), canvases_);
    for (auto c = canvases_.rbegin(); c != canvases_.rend(); ++c) {
        Canvas* canvas = *c;
        // Always fresh: the game may have shown or hidden UI earlier in this frame.
        canvas->Rebuild(GetWorld().GetInput().ScreenSize());
        const auto& els = canvas->Elements();
        for (auto e = els.rbegin(); e != els.rend(); ++e)
            if (e->node->IsAlive() && RectContains(e->rect, p) && e->clip.Contains(p))
                out.push_back({e->node, e->node->Layer(), canvas->sortOrder, canvas});
    }
}

// Follows the same walk as a Down in OnPointer, so the two must change together. With a label
// inside a button, the hit is the label and the walk climbs to the button. A button that is not
// interactable ends the search instead of passing the press to an ancestor.
Button* UIEventSystem::ButtonAt(Vec2 p) {
    RaycastAll(p, hits_);
    if (hits_.empty()) return nullptr;
    for (Node* n = hits_.front().node; n; n = n->Parent()) {
        Button* b = n->GetComponent<Button>();
        TextInput* t = n->GetComponent<TextInput>();
        if (b && b->Enabled()) return b->Interactable() ? b : nullptr;
        if (t && t->Enabled()) return nullptr;
    }
    return nullptr;
}

// The result points into presses_, so it is good only until a record is added or erased.
UIEventSystem::Press* UIEventSystem::FindPress(int pointerId) {
    for (auto& p : presses_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

// Only the topmost hit counts: when another raycast target covers `target`, the answer is false
// even though the point is inside it.
bool UIEventSystem::IsUnder(Vec2 p, const Node* target) {
    RaycastAll(p, hits_);
    if (hits_.empty() || !target) return false;
    for (const Node* n = hits_.front().node; n; n = n->Parent())
        if (n == target) return true;
    return false;
}

void UIEventSystem::Focus(TextInput* input) {
    TextInput* old = focused_.Get();
    if (old == input) return;
    if (old) old->SetFocused(false);
    focused_ = input;
    if (input) input->SetFocused(true);
}

bool UIEventSystem::OnPointer(const PointerEvent& e) {
    if (!IsActiveAndEnabled()) return false;
    switch (e.type) {
        case PointerEvent::Type::Down: {
            RaycastAll(e.position, hits_);
            if (hits_.empty()) {
                Focus(nullptr);  // a tap on the play area ends typing
                return false;
            }
            Press press;
            press.pointerId = e.pointerId;
            Node* top = hits_.front().node;
            press.hitNode = top;
            // The nearest pressable element above the hit gets the press; a scroll area above it the drags.
            for (Node* n = top; n; n = n->Parent()) {
                Button* b = n->GetComponent<Button>();
                TextInput* t = n->GetComponent<TextInput>();
                if (b && b->Enabled()) {
                    // A button that is not interactable gets no press but still stops the climb,
                    // and the Down is still taken by the UI.
                    if (b->Interactable()) press.button = b;
                    break;
                }
                if (t && t->Enabled()) {
                    if (t->Interactable()) press.input = t;
                    break;
                }
            }
            // Looked up apart from the button, so a drag that begins on a button inside a scroll
            // area can still scroll it.
            press.scroll = FindInParents<ScrollArea>(top);
            if (Button* b = press.button.Get()) b->SetPressed(true);
            // Pressing anything but an interactable input ends typing at once. Pressing an input
            // leaves focus as it is until the release lands on it.
            if (!press.input && focused_.Get()) Focus(nullptr);
            // Overwriting a leftover record keeps at most one Press for each pointer id.
            if (Press* old = FindPress(e.pointerId)) *old = press;
            else presses_.push_back(press);
            return true;
        }
        case PointerEvent::Type::Drag: {
            Press* p = FindPress(e.pointerId);
            if (!p) return true;
            ScrollArea* scroll = p->scroll.Get();
            if (!p->dragging && scroll) {
                Vec2 moved = e.position - e.pressPosition;
                // Measures the straight distance from the press point, sideways movement included.
                // With a threshold of 16, a move of (0, 10) stays a press, while (12, 12) is about
                // 17 long and starts the scroll.
                if (moved.Length() >= dragThreshold) {
                    // The press becomes a scroll: whatever was pressed will not click.
                    p->dragging = true;
                    if (Button* b = p->button.Get()) b->SetPressed(false);
                    p->button.Reset();
                    p->input.Reset();
                    scroll->BeginDrag();
                    Canvas* c = scroll->GetNode()->GetComponentInParent<Canvas>();
                    float units = c ? c->ScaleFactor() : 1.0f;
                    // The first step passes the whole distance since the press, so the content
                    // catches up with the finger; later steps pass only each event's delta.
                    // Dividing by the scale factor turns screen pixels into canvas units: 30
                    // pixels at scale 2 are 15 units.
                    scroll->Drag((e.position.y - e.pressPosition.y) / units, GetWorld().GetTime().UnscaledDelta());
                }
            } else if (p->dragging && scroll) {
                Canvas* c = scroll->GetNode()->GetComponentInParent<Canvas>();
                float units = c ? c->ScaleFactor() : 1.0f;
                scroll->Drag(e.delta.y / units, GetWorld().GetTime().UnscaledDelta());
            } else if (Button* b = p->button.Get()) {
                // The pressed look follows the finger on and off the button.
                b->SetPressed(IsUnder(e.position, b->GetNode()));
            }
            return true;
        }
        case PointerEvent::Type::Up: {
            Press* p = FindPress(e.pointerId);
            if (!p) return true;
            // Copied because the erase below invalidates `p`. The record is gone before Click()
            // runs, so code called from the click does not find this press still open.
            Press press = *p;
            std::erase_if(presses_, [&](const Press& q) { return q.pointerId == e.pointerId; });
            if (ScrollArea* s = press.scroll.Get(); s && press.dragging) s->EndDrag();
            if (Button* b = press.button.Get()) {
                b->SetPressed(false);
                // The test raycasts again with a fresh layout, so a button that was hidden,
                // covered or moved away since the press does not click.
                if (IsUnder(e.position, b->GetNode())) b->Click();
            } else if (TextInput* t = press.input.Get()) {
                if (IsUnder(e.position, t->GetNode())) Focus(t);
            }
            return true;
        }
    }
    return false;
}

void UIEventSystem::QueueText(std::string_view utf8) {
    auto& q = Queue();
    // The offset is taken before the append. Queuing "ab" and then "c" gives offsets 0 and 2 with
    // lengths 2 and 1.
    q.events.push_back({false, TextKey::Enter, q.chars.size(), utf8.size()});
    q.chars.append(utf8);
    if (Observer().text) Observer().text(utf8);
}

void UIEventSystem::QueueKey(TextKey key) {
    Queue().events.push_back({true, key, 0, 0});
    if (Observer().key) Observer().key(key);
}

void UIEventSystem::SetTextObserver(TextObserver observer) { Observer() = std::move(observer); }

void UIEventSystem::Update() {
    auto& q = Queue();
    if (q.events.empty()) return;
    // Swap out first: a submit handler may queue more.
    q.work.swap(q.events);
    q.workChars.swap(q.chars);
    q.events.clear();
    q.chars.clear();
    for (const TextEvent& ev : q.work) {
        // Focus is read again for each event because a key can end it; the rest of the batch is
        // then dropped.
        TextInput* t = focused_.Get();
        if (!t || !t->IsActiveAndEnabled()) break;  // nobody is typing: the text is dropped
        if (ev.isKey) {
            t->ReceiveKey(ev.key);
            // The input may give up focus by itself on a key; this brings focused_ back in line
            // with it.
            if (!t->IsFocused()) Focus(nullptr);
        } else {
            t->ReceiveText(std::string_view(q.workChars).substr(ev.offset, ev.length));
        }
    }
    q.work.clear();
    q.workChars.clear();
}

}  // namespace engine::ui
