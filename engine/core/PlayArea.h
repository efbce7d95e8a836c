// The part of a window the game draws in and takes input from. The game is laid out for a phone held
// upright: a window up to that shape is used whole; anything wider gets a centred portrait column, the
// background filling the sides.
#pragma once

namespace engine {

struct PlayArea {
    float x = 0, y = 0;  // from the window's top-left, in the units asked for
    float width = 0, height = 0;
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Width over height of the widest play area: 9:16, the shape of the default window.
inline constexpr float kMaxPlayAspect = 9.0f / 16.0f;

// For a window of this size (window units or pixels alike); whole numbers when the size is.
PlayArea FitPlayArea(float windowWidth, float windowHeight, float maxAspect = kMaxPlayAspect);

}  // namespace engine
