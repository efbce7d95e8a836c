// Input records handed to levels and items. A level tests for a pointer record before it reacts.
#pragma once

#include "engine/math/Math.h"

namespace Base {

// Any input record; the relay may hand over kinds other than pointer events.
class EventData {
public:
    virtual ~EventData() = default;
};

// A press, drag or release of one pointer, in screen pixels (origin top-left).
class PointerEventData : public EventData {
public:
    int pointerId = 0;
    engine::Vec2 position;       // where the pointer is now
    engine::Vec2 pressPosition;  // where this press began
    engine::Vec2 delta;          // since the previous event of this pointer
};

}  // namespace Base
