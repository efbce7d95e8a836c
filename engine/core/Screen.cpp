#include "engine/core/Screen.h"

#include <utility>

#include "engine/core/Input.h"
#include "engine/core/Log.h"

namespace engine::screen {

namespace {
Resizer& Current() {
    static Resizer resizer;
    return resizer;
}
}  // namespace

void SetResizer(Resizer resizer) { Current() = std::move(resizer); }

bool SetResolution(Input& input, int width, int height, bool fullScreen) {
    constexpr int kMaxSide = 16384;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        log::Warning("[Screen]", "refused resolution " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    if (Current() && !Current()(width, height, fullScreen)) return false;
    // The window's own resize event says the same a moment later; layout follows at once.
    input.SetScreenSize({float(width), float(height)});
    return true;
}

}  // namespace engine::screen
