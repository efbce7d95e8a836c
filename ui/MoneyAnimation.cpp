/*
 * Moves a UI rectangle in two legs driven by frame time, then destroys its own node. FlyToPos
 * starts the routine, and isFlying is never reset because the object does not outlive its flight.
 */
#include "ui/MoneyAnimation.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

void MoneyAnimation::Fields(engine::FieldVisitor& v) {
    v.Field("tfRect", tfRect);
    v.Field("randomDistance", randomDistance);
    v.Field("timer", timer);
}

// Fast start and slow end: halfway through the time, 0.875 of the way is covered.
float MoneyAnimation::EaseOutCubic(float t) {
    const float u = 1 - t;
    return 1 - u * u * u;
}

// Slow start and fast end: halfway through the time, 0.125 of the way is covered.
float MoneyAnimation::EaseInCubic(float t) { return t * t * t; }

void MoneyAnimation::FlyToPos(engine::Vec2 from, engine::Vec2 pos) {
    if (isFlying) return;
    isFlying = true;
    Place(from);
    StartRoutine(Fly(from, pos));
}

void MoneyAnimation::Place(engine::Vec2 p) {
    if (engine::ui::RectTransform* rt = tfRect.Get()) rt->anchoredPosition = p;
}

engine::Routine MoneyAnimation::Fly(engine::Vec2 from, engine::Vec2 pos) {
    auto& rng = engine::Random::Global();
    // Each axis is drawn separately, so burst ends fill a square around the start, not a circle.
    const engine::Vec2 offset{rng.Range(-randomDistance, randomDistance), rng.Range(-randomDistance, randomDistance)};
    const engine::Vec2 burstEnd{from.x + offset.x, from.y + offset.y};
    // With a timer of 1 the burst takes a third of a second and the flight two thirds.
    const float burstTime = timer / 3, flightTime = timer - timer / 3;
    auto lerp = [](engine::Vec2 a, engine::Vec2 b, float t) { return engine::Vec2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    for (float t = 0; t < 1;) {
        // A leg without duration jumps to its end, which also avoids dividing by zero.
        t = burstTime > 0 ? std::min(1.0f, t + GetWorld().GetTime().Delta() / burstTime) : 1.0f;
        Place(lerp(from, burstEnd, EaseOutCubic(t)));
        co_await engine::WaitForEndOfFrame{};
    }
    for (float t = 0; t < 1;) {
        t = flightTime > 0 ? std::min(1.0f, t + GetWorld().GetTime().Delta() / flightTime) : 1.0f;
        Place(lerp(burstEnd, pos, EaseInCubic(t)));
        // Leaves without another wait, so the coin is destroyed in the step that reaches the
        // target.
        if (t >= 1) break;
        co_await engine::WaitForEndOfFrame{};
    }
    GetWorld().Destroy(GetNode());
}
