#include "boot/StartupWatch.h"

#include "engine/core/TimeMarks.h"
#include "gameplay/Level.h"

namespace boot {

void StartupWatch::EndFrame() {
    if (boardReady_) return;
    Plumdrop::Level* level = Plumdrop::Level::FromHost();
    if (level && level->CanLaunch()) {
        boardReady_ = true;
        engine::marks::Mark("board-ready");
    }
}

}  // namespace boot
