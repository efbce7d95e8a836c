// How each of the game's clips is made, by clip name.
#pragma once

#include <optional>
#include <string_view>

#include "engine/audio/Synth.h"

namespace sfx {

// Loudest sample a clip may have: keeps headroom for resampling and mixing.
constexpr float kMaxPeakDbfs = -1.0f;

// The rendered clip, normalised to its own peak level; nothing for a name without a recipe.
std::optional<engine::synth::Buffer> Render(std::string_view name);

}  // namespace sfx
