// Work that completes over frames or on another thread (scene loads, web requests).
// Routines wait on it by polling IsDone() once per frame on the main thread.
#pragma once

#include <atomic>
#include <memory>

namespace engine {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool IsDone() const { return done_.load(std::memory_order_acquire); }
    float Progress() const { return IsDone() ? 1.0f : progress_.load(std::memory_order_relaxed); }

protected:
    void SetProgress(float p) { progress_.store(p, std::memory_order_relaxed); }
    // Everything the operation produced must be written before this call.
    void Complete() { done_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> done_{false};
    std::atomic<float> progress_{0.0f};
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
