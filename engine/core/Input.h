// Input of one frame: pointer presses, drags and releases in pixels, and the back key.
// The platform pump (or a script in headless runs) queues events; the frame loop hands them to the
// handlers in step 3, highest priority first. A handler that takes a press gets that pointer's drags
// and release too, so a touch that starts over the UI never reaches the play area.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct PointerEvent {
    enum class Type { Down, Drag, Up };
    Type type = Type::Down;
    int pointerId = 0;
    Vec2 position;       // pixels, origin top-left
    Vec2 pressPosition;  // where this pointer went down
    Vec2 delta;          // since the previous event of this pointer
};

class Input {
public:
    using Handler = std::function<bool(const PointerEvent&)>;  // true: taken

    // ---- producers (platform pump, scripts)
    void QueuePointerDown(int pointerId, Vec2 position);
    void QueuePointerMove(int pointerId, Vec2 position);  // a drag only while the pointer is down
    void QueuePointerUp(int pointerId, Vec2 position);
    void QueueBackKey();

    // ---- consumers
    int AddHandler(Handler handler, int priority = 0);
    void RemoveHandler(int id);
    // True in the frame in which the back key (Escape) went down.
    bool BackKeyDown() const { return backKeyDown_; }
    bool PointerHeld() const { return !pressed_.empty(); }
    Vec2 PointerPosition() const { return lastPosition_; }

    // Frame loop: takes the queued events and runs the handlers.
    void Dispatch();
    // Off: while one pointer is down, presses of any other are ignored, with their drags and release.
    void SetMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }
    bool MultiTouchEnabled() const { return multiTouch_; }
    // Sees each event as the frame loop hands it out, after presses of held pointers and hovering are
    // dropped: what a recording needs to play the frame back. Empty functions: nobody listens.
    struct Observer {
        std::function<void(const PointerEvent&)> pointer;
        std::function<void()> back;
    };
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // Screen size in pixels, for whoever needs to map positions (set by the window).
    Vec2 ScreenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 size) { screenSize_ = size; }

private:
    struct Pressed {
        int pointerId;
        Vec2 pressPosition;
        Vec2 last;
        int owner;  // handler id that took the press, 0 when none
    };
    struct Entry {
        int id;
        int priority;
        std::shared_ptr<Handler> handler;  // shared so a handler may add or remove handlers while it runs
    };
    Pressed* Find(int pointerId);
    void Deliver(const PointerEvent& e, Pressed* p);

    std::vector<PointerEvent> queue_;
    std::vector<PointerEvent> working_;
    std::vector<Pressed> pressed_;
    std::vector<Entry> handlers_;
    Observer observer_;
    int nextHandler_ = 1;
    bool backQueued_ = false;
    bool backKeyDown_ = false;
    bool multiTouch_ = true;
    Vec2 lastPosition_;
    Vec2 screenSize_{540, 960};
};

}  // namespace engine
