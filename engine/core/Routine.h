// Resumable routines: C++20 coroutines run by the frame loop on behalf of a component.
//
//   engine::Routine Fade() {
//       while (alpha < 1) { alpha += speed * time.UnscaledDelta(); co_await engine::NextFrame{}; }
//       co_await OtherRoutine();              // runs it to its end, then continues
//       co_await engine::WaitForSeconds{0.5f};
//   }
//   component->StartRoutine(Fade());          // runs at once up to the first wait
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/AsyncOperation.h"

namespace engine {

// Shared between a started routine and whoever holds its handle.
struct RoutineState {
    bool done = false;
};
using RoutineHandle = std::shared_ptr<RoutineState>;

struct Wait {
    enum class Kind { None, NextFrame, EndOfFrame, ScaledTime, RealTime, Condition, Operation, Handle };
    Kind kind = Kind::None;
    uint64_t frame = 0;     // frame in which the wait began
    double until = 0;       // ScaledTime / RealTime: the clock value to reach
    std::function<bool()> condition;  // true when the routine may go on
    AsyncOperationPtr operation;
    RoutineHandle other;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept {
            auto parent = h.promise().parent;
            return parent ? parent : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        Wait wait;
        promise_type* child = nullptr;    // nested routine this one is waiting on
        std::coroutine_handle<> parent;   // resumed when this one ends
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return bool(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    Handle GetHandle() const { return handle_; }

    // The innermost routine of a nesting chain: the one actually waiting.
    promise_type& Leaf() const {
        promise_type* p = &handle_.promise();
        while (p->child) p = p->child;
        return *p;
    }


private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// co_await on a routine runs it to its end, then the caller goes on.
struct NestedAwaiter {
    Routine routine;
    Routine::Handle parent;
    bool await_ready() const noexcept { return routine.Done(); }
    std::coroutine_handle<> await_suspend(Routine::Handle p) noexcept {
        parent = p;
        routine.GetHandle().promise().parent = p;
        p.promise().child = &routine.GetHandle().promise();
        return routine.GetHandle();
    }
    void await_resume() noexcept {
        if (parent) parent.promise().child = nullptr;
    }
};
inline NestedAwaiter operator co_await(Routine&& r) { return NestedAwaiter{std::move(r), {}}; }

// Awaitables. Each records its wait in the routine's promise; the scheduler decides when to resume.
namespace detail {
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const;
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the routine step of the next frame.
struct NextFrame {};
// Resumes after rendering, at the very end of the current frame.
struct WaitForEndOfFrame {};
// Scaled seconds: does not advance at time scale 0.
struct WaitForSeconds {
    float seconds;
};
// Real seconds: ignores the time scale.
struct WaitForSecondsRealtime {
    float seconds;
};
// Resumes in the first routine step at which the condition holds (tested at once first).
struct WaitUntil {
    std::function<bool()> condition;
};
struct WaitWhile {
    std::function<bool()> condition;
};

detail::WaitAwaiter operator co_await(NextFrame);
detail::WaitAwaiter operator co_await(WaitForEndOfFrame);
detail::WaitAwaiter operator co_await(WaitForSeconds w);
detail::WaitAwaiter operator co_await(WaitForSecondsRealtime w);
detail::WaitAwaiter operator co_await(WaitUntil w);
detail::WaitAwaiter operator co_await(WaitWhile w);
// Waits for an asynchronous operation (scene load, web request) to report done.
detail::WaitAwaiter operator co_await(AsyncOperationPtr op);
template <class Op>
    requires std::is_base_of_v<AsyncOperation, Op>
detail::WaitAwaiter operator co_await(std::shared_ptr<Op> op) {
    return operator co_await(AsyncOperationPtr(std::move(op)));
}
// Waits for a routine started elsewhere (StartRoutine's handle) to end.
detail::WaitAwaiter operator co_await(RoutineHandle other);

}  // namespace engine
