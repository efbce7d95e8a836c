// The board's sound requests: each goes to the scene's sound system (skipped when it has none) and to
// an optional listener (tests and tools count them).
#pragma once

#include <functional>

namespace Plumdrop::sound {

// Effect ids the sound system knows the board by.
inline constexpr int SFX_BOMB_1 = 18;
inline constexpr int SFX_HIT_BLOCK_1 = 20;
inline constexpr int SFX_HIT_BLOCK_2 = 21;
inline constexpr int SFX_SHOOT = 23;

enum class Call { PlaySFX, PlayRandomSFX, PlayMergeBlock };

// `id` is the effect, the first of the pair, or the merge sound number.
using Listener = std::function<void(Call call, int id)>;
void SetListener(Listener listener);

void PlaySFX(int id);
void PlayRandomSFX(int first, int second);
void PlayMergeBlock(int index);

}  // namespace Plumdrop::sound
