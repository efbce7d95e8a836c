#include "engine/core/QuitSignals.h"

#include <SDL.h>

#include <csignal>

namespace engine {

namespace {
volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnQuitSignal(int sig) {
    if (gSignal != 0) {
        // Asked twice: whatever holds the loop up, the player wants out now.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    gSignal = sig;
}
}  // namespace

void InstallQuitSignalHandlers() {
    // SDL would turn both into an SDL_QUIT event, which a loop that pumps no events never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

int QuitSignalReceived() { return gSignal; }

void ClearQuitSignal() { gSignal = 0; }

}  // namespace engine
