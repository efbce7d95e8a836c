/*
 * Fits a centred column of limited aspect into a window.
 */
#include "engine/core/PlayArea.h"

#include <cmath>

namespace engine {

PlayArea FitPlayArea(float w, float h, float maxAspect) {
    PlayArea a{0, 0, w > 0 ? w : 0, h > 0 ? h : 0};
    if (a.width <= 0 || a.height <= 0 || !(maxAspect > 0)) return a;
    // For 1920 x 1080 at 9:16, 607.5 rounds to 608 and x becomes 656.
    const float column = std::round(a.height * maxAspect);
    if (column < a.width) {
        a.x = std::floor((a.width - column) * 0.5f);
        a.width = column;
    }
    return a;
}

}  // namespace engine
