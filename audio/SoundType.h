// The three channels a sound can play on; stored and compared as 32-bit integers.
#pragma once

#include <cstdint>

enum class SoundType : int32_t { MUSIC = 0, SFX = 1, AMBIENCE = 2 };
