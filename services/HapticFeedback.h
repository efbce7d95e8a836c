// Haptic feedback requests from the game.
#pragma once

#include <cstdint>

// Haptic kind; the numbers are the ones the native side knows.
enum class UIFeedbackType : int32_t {
    NONE = -1,
    Selection = 0,
    ImpactLight = 1,
    ImpactMedium = 2,
    ImpactHeavy = 3,
    Success = 4,
    Warning = 5,
    Error = 6,
    Soft = 7,
};

class HapticFeedback {
public:
    // The one place haptic output would be produced; this platform has none.
    static void Generate(UIFeedbackType type);
};
