// Moments of a run (the first frame shown, the board ready) stamped for a benchmark that watches the
// process from outside. With PLUMDROP_MARKS naming a file, each mark appends "<name> <seconds>" to it,
// the seconds on the system's monotonic clock (CLOCK_MONOTONIC), so the watcher can subtract the time
// it started the process. Without it a mark costs one branch.
#pragma once

#include <string_view>

namespace engine::marks {

inline constexpr const char* kEnv = "PLUMDROP_MARKS";

// Stamps `name` now. Safe to call from any thread; lines are written whole.
void Mark(std::string_view name);

// Stamps `name` the first time only (by name; a handful of names at most).
void MarkOnce(std::string_view name);

// Whether marks go anywhere: callers may skip work that only feeds a mark.
bool Enabled();

// Seconds on the clock marks use.
double Now();

}  // namespace engine::marks
