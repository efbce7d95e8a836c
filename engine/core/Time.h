// Frame clock: scaled and unscaled frame time, the fixed physics step and the time scale.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
    static constexpr float kFixedDelta = 0.02f;
    static constexpr int kMaxStepsPerFrame = 8;  // beyond this the simulation slows down instead

    float timeScale = 1.0f;
    float deltaTime = 0;           // scaled, this frame
    float unscaledDeltaTime = 0;   // real, this frame
    double time = 0;               // scaled seconds since start
    double unscaledTime = 0;       // real seconds since start
    double fixedTime = 0;          // scaled time of the physics steps taken
    uint64_t frameCount = 0;
    int targetFrameRate = 60;
    bool inFixedStep = false;

    // Inside a physics step the frame time reads as the fixed step, as hooks of that step expect.
    float Delta() const { return inFixedStep ? kFixedDelta : deltaTime; }
    float UnscaledDelta() const { return unscaledDeltaTime; }
};

}  // namespace engine
