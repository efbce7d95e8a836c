/*
 * Polls the current world once a frame for the splash and for a level that can launch, leaving one
 * time mark per change it sees.
 */
#include "boot/StartupWatch.h"

#include "engine/core/TimeMarks.h"
#include "gameplay/Level.h"
#include "ui/SplashScreen.h"

namespace boot {

void StartupWatch::EndFrame() {
    if (boardReady_) return;
    // From the splash's creation (its push) to its destruction (after its hide transition).
    engine::World* world = engine::World::Current();
    const bool splash = world && world->FindObjectOfType<SplashScreen>(true);
    // A missing splash counts as gone only once it has been seen, so frames before its push mark
    // nothing.
    if (splash && !splashShown_) {
        splashShown_ = true;
        engine::marks::Mark("splash-shown");
    } else if (!splash && splashShown_ && !splashHidden_) {
        splashHidden_ = true;
        engine::marks::Mark("splash-hidden");
    }
    Plumdrop::Level* level = Plumdrop::Level::FromHost();
    if (level && level->CanLaunch()) {
        boardReady_ = true;
        engine::marks::Mark("board-ready");
    }
}

}  // namespace boot
