#include "services/HapticFeedback.h"

void HapticFeedback::Generate(UIFeedbackType type) {
    // Desktop builds have no vibration motor to drive.
    (void)type;
}
