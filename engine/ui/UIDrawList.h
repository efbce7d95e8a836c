// One frame of UI drawing as plain data: quads in screen pixels (origin top-left), in drawing order.
// Built without GL so tests and benchmarks can read it; UIRenderer hands it to the screen pass.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/UiBatch.h"

namespace engine::ui {

// Which texture a quad samples; the renderer maps these onto its own textures.
enum class UITexture : std::uint8_t {
    White,    // plain colour
    Shape,    // the generated disc that rounded panels and circles are cut from
    Sprites,  // the emoji / UI sprite atlas
    Glyphs,   // a glyph coverage page of the text engine (`page`)
};

struct UIDrawItem {
    ScreenRect rect;
    UvRect uv;
    Color color;
    ScreenRect clip;
    UITexture texture = UITexture::White;
    std::uint16_t page = 0;
    bool clipped = false;
};

struct UIDrawList {
    std::vector<UIDrawItem> items;

    void Clear() { items.clear(); }
    size_t Size() const { return items.size(); }
};

// The clip a subtree draws under: nothing, or a rectangle in screen pixels.
struct UIClip {
    ScreenRect rect;
    bool active = false;
    bool Contains(Vec2 p) const {
        return !active || (p.x >= rect.x && p.y >= rect.y && p.x < rect.Right() && p.y < rect.Bottom());
    }
};

inline bool RectContains(const ScreenRect& r, Vec2 p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.Right() && p.y < r.Bottom();
}

}  // namespace engine::ui
