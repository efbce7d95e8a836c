/*
 * Collects pointer events and the back key between frames, then hands them out in Dispatch. Each
 * held pointer has a record with its press position, last position and the handler that took it;
 * Deliver uses that owner to choose between one handler and the whole list.
 */
#include "engine/core/Input.h"

#include <algorithm>

namespace engine {

void Input::QueuePointerDown(int pointerId, Vec2 position) {
    queue_.push_back({PointerEvent::Type::Down, pointerId, position, position, {}});
}
void Input::QueuePointerMove(int pointerId, Vec2 position) {
    queue_.push_back({PointerEvent::Type::Drag, pointerId, position, position, {}});
}
void Input::QueuePointerUp(int pointerId, Vec2 position) {
    queue_.push_back({PointerEvent::Type::Up, pointerId, position, position, {}});
}
// A flag, not a count: several presses before one Dispatch act as one.
void Input::QueueBackKey() { backQueued_ = true; }

int Input::AddHandler(Handler handler, int priority) {
    int id = nextHandler_++;
    Entry e{id, priority, std::make_shared<Handler>(std::move(handler))};
    // Inserts before the first lower priority, so handlers of equal priority run in the order they
    // were added.
    auto at = std::find_if(handlers_.begin(), handlers_.end(), [&](const Entry& h) { return h.priority < priority; });
    handlers_.insert(at, std::move(e));
    return id;
}

void Input::RemoveHandler(int id) {
    std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    // With the owner cleared, the pointer's next event is offered to the handlers again and the
    // first to take it becomes the owner.
    for (auto& p : pressed_)
        if (p.owner == id) p.owner = 0;
}

Input::Pressed* Input::Find(int pointerId) {
    for (auto& p : pressed_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

void Input::Deliver(const PointerEvent& e, Pressed* p) {
    if (p && p->owner) {
        for (auto& h : handlers_)
            if (h.id == p->owner) {
                // The extra reference keeps the function alive if it removes itself while running.
                auto keep = h.handler;
                (*keep)(e);
                return;
            }
        // The owner is gone, as when a handler removes itself while taking the press. The event is
        // dropped, not offered to others.
        return;
    }
    // Handlers may add or remove handlers; walk a snapshot of the ids.
    for (size_t i = 0; i < handlers_.size(); ++i) {
        int id = handlers_[i].id;
        auto keep = handlers_[i].handler;
        if ((*keep)(e)) {
            if (p) p->owner = id;
            return;
        }
    }
}

void Input::Dispatch() {
    backKeyDown_ = backQueued_;
    backQueued_ = false;
    if (backKeyDown_ && observer_.back) observer_.back();
    // Events queued by a handler during the loop land in queue_ and wait for the next Dispatch.
    working_.swap(queue_);
    queue_.clear();
    for (PointerEvent e : working_) {
        lastPosition_ = e.position;
        Pressed* p = Find(e.pointerId);
        switch (e.type) {
            case PointerEvent::Type::Down:
                if (p) continue;  // a second press of a held pointer is noise
                // The ignored press leaves no record, so its later drags and release fail the
                // lookup and are dropped too.
                if (!multiTouch_ && !pressed_.empty()) continue;
                pressed_.push_back({e.pointerId, e.position, e.position, 0});
                p = &pressed_.back();
                e.pressPosition = e.position;
                if (observer_.pointer) observer_.pointer(e);
                Deliver(e, p);
                break;
            case PointerEvent::Type::Drag:
                if (!p) continue;  // hovering is not a drag
                e.pressPosition = p->pressPosition;
                // Measured from the previous event: a press at x 10, then drags to 14 and 20, give
                // 4 and 6.
                e.delta = e.position - p->last;
                p->last = e.position;
                if (observer_.pointer) observer_.pointer(e);
                Deliver(e, p);
                break;
            case PointerEvent::Type::Up: {
                if (!p) continue;
                e.pressPosition = p->pressPosition;
                e.delta = e.position - p->last;
                if (observer_.pointer) observer_.pointer(e);
                // The record is erased before delivery, so PointerHeld() no longer counts this
                // pointer inside the handler. The copy keeps the owner, as p dangles after the
                // erase.
                Pressed copy = *p;
                std::erase_if(pressed_, [&](const Pressed& q) { return q.pointerId == e.pointerId; });
                Deliver(e, &copy);
                break;
            }
        }
    }
    working_.clear();
}

}  // namespace engine
