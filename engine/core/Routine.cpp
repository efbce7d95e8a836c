/*
 * Turns each wait type into a Wait record for the scheduler to read. The co_await operators fill
 * in the kind and its data, await_ready skips the suspension if the awaited thing is already
 * finished, and otherwise await_suspend moves the record into the routine's promise.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

// Rethrows to learn the exception's type. Nothing escapes, so the routine reaches its final
// suspend and a parent waiting on it resumes as after a normal end.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::Error("[Routine]", std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        log::Error("[Routine]", "routine ended by an unknown exception");
    }
}

namespace detail {

bool WaitAwaiter::await_ready() const {
    switch (wait.kind) {
        case Wait::Kind::Condition: return wait.condition && wait.condition();
        // A null operation or handle counts as finished, whereas an empty condition above does
        // not.
        case Wait::Kind::Operation: return !wait.operation || wait.operation->IsDone();
        case Wait::Kind::Handle: return !wait.other || wait.other->done;
        // Frame and time waits suspend even for zero seconds.
        default: return false;
    }
}

void WaitAwaiter::await_suspend(Routine::Handle h) noexcept {
    Wait& w = h.promise().wait;
    w = std::move(wait);
    World* world = World::Current();
    if (world) {
        const Time& t = world->GetTime();
        w.frame = t.frameCount;
        // Until here the field holds a duration; adding the clock makes it a deadline, so 0.5 at
        // time 12 becomes 12.5.
        if (w.kind == Wait::Kind::ScaledTime) w.until += t.time;
        if (w.kind == Wait::Kind::RealTime) w.until += t.unscaledTime;
    }
}

}  // namespace detail

using detail::WaitAwaiter;

WaitAwaiter operator co_await(NextFrame) { return {Wait{Wait::Kind::NextFrame}}; }
WaitAwaiter operator co_await(WaitForEndOfFrame) { return {Wait{Wait::Kind::EndOfFrame}}; }
WaitAwaiter operator co_await(WaitForSeconds w) {
    Wait x{Wait::Kind::ScaledTime};
    x.until = w.seconds;
    return {std::move(x)};
}
WaitAwaiter operator co_await(WaitForSecondsRealtime w) {
    Wait x{Wait::Kind::RealTime};
    x.until = w.seconds;
    return {std::move(x)};
}
WaitAwaiter operator co_await(WaitUntil w) {
    Wait x{Wait::Kind::Condition};
    x.condition = std::move(w.condition);
    return {std::move(x)};
}
WaitAwaiter operator co_await(WaitWhile w) {
    Wait x{Wait::Kind::Condition};
    // Inverted to mean "may go on"; an empty condition therefore ends the wait at once.
    x.condition = [c = std::move(w.condition)] { return !c || !c(); };
    return {std::move(x)};
}
WaitAwaiter operator co_await(AsyncOperationPtr op) {
    Wait x{Wait::Kind::Operation};
    x.operation = std::move(op);
    return {std::move(x)};
}
WaitAwaiter operator co_await(RoutineHandle other) {
    Wait x{Wait::Kind::Handle};
    x.other = std::move(other);
    return {std::move(x)};
}

}  // namespace engine
