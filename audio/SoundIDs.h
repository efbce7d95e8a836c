// Identifiers below the game's own: "nothing" and the splash jingle. Values index the clip array.
#pragma once

#include <cstdint>

enum class SoundIDs : int32_t { EMPTY = -1, SFX_SONIC_BRAND = 0 };
