// Generated shapes, so panels and buttons never show as bare rectangles: every rounded rectangle and
// circle is cut from one antialiased disc texture (nine slices for a rounded rectangle).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/UIDrawList.h"

namespace engine::ui {

inline constexpr int kShapeTextureSize = 256;

// White RGBA pixels whose alpha is a disc touching the texture's edges less one texel of ramp.
void MakeShapePixels(std::vector<std::uint8_t>& rgba, int size = kShapeTextureSize);

// A rectangle with corners of `radius` pixels (clamped to half the shorter side); 0 gives a plain quad.
void AddRoundedRect(UIDrawList& list, const ScreenRect& rect, float radius, Color color, const UIClip& clip);
// An ellipse filling the rectangle (a circle when it is square).
void AddEllipse(UIDrawList& list, const ScreenRect& rect, Color color, const UIClip& clip);

}  // namespace engine::ui
