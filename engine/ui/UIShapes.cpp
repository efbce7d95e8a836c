#include "engine/ui/UIShapes.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void MakeShapePixels(std::vector<std::uint8_t>& rgba, int size) {
    rgba.assign(size_t(size) * size_t(size) * 4, 255);
    // One texel of ramp inside the edge so the outer rows of a nine-slice still fade out.
    const float c = size * 0.5f, radius = c - 1.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = x + 0.5f - c, dy = y + 0.5f - c;
            float cover = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            rgba[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3] = std::uint8_t(cover * 255.0f + 0.5f);
        }
}

namespace {
void Add(UIDrawList& list, const ScreenRect& r, const UvRect& uv, Color color, UITexture tex, const UIClip& clip) {
    if (r.Empty()) return;
    UIDrawItem item;
    item.rect = r;
    item.uv = uv;
    item.color = color;
    item.texture = tex;
    item.clipped = clip.active;
    item.clip = clip.rect;
    list.items.push_back(item);
}
}  // namespace

void AddRoundedRect(UIDrawList& list, const ScreenRect& r, float radius, Color color, const UIClip& clip) {
    radius = std::min(radius, std::min(r.w, r.h) * 0.5f);
    if (radius < 0.5f) {
        Add(list, r, {}, color, UITexture::White, clip);
        return;
    }
    const float x0 = r.x, x1 = r.x + radius, x2 = r.Right() - radius, x3 = r.Right();
    const float y0 = r.y, y1 = r.y + radius, y2 = r.Bottom() - radius, y3 = r.Bottom();
    const float xs[4] = {x0, x1, x2, x3}, ys[4] = {y0, y1, y2, y3};
    // Texture coordinates of the slices: the corner quarters of the disc, its centre line between them.
    const float us[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            ScreenRect q{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            UvRect uv{us[i], us[j], us[i + 1] - us[i], us[j + 1] - us[j]};
            // The middle samples the disc's centre too, so a whole panel stays one texture run.
            Add(list, q, uv, color, UITexture::Shape, clip);
        }
}

void AddEllipse(UIDrawList& list, const ScreenRect& r, Color color, const UIClip& clip) {
    Add(list, r, {}, color, UITexture::Shape, clip);
}

}  // namespace engine::ui
