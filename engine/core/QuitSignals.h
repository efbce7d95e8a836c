// SIGTERM and SIGINT as a polite request to quit: the frame loop sees it and ends the way a closed
// window does. A second signal before the first is handled ends the process at once.
#pragma once

namespace engine {

// Installs the handlers and tells SDL to leave both signals alone. Call before SDL starts.
void InstallQuitSignalHandlers();
// The signal that asked to quit, or 0.
int QuitSignalReceived();
// Forgets a received signal (tests).
void ClearQuitSignal();

}  // namespace engine
