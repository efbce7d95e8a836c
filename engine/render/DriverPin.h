// Sanitizer builds only: keeps the loaded GL driver in memory until the process ends.
#pragma once

namespace engine {

// SDL unloads Mesa's driver at exit; the memory Mesa holds for the process then reads as leaked, from a
// module LeakSanitizer can no longer name, so no suppression can match it. Pinned, the driver stays
// named and its own allocations are told apart from ours. Does nothing in a normal build.
void PinGlDriverForLeakChecks();

}  // namespace engine
