/*
 * Collects 2D quads on the CPU as vertices, indices and draw commands, without making GL calls.
 * Sprites and glyphs all go through AddQuad, which applies the innermost clip and either extends
 * the last command or starts a new one. Quads keep their submission order, so later ones can be
 * drawn over earlier ones.
 */
#include "engine/render/UiBatch.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

ScreenRect ScreenRect::Intersect(const ScreenRect& o) const {
    float l = std::max(x, o.x), t = std::max(y, o.y);
    float r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
    // Rectangles that don't meet get size 0 instead of a negative one: x ranges 0 to 10 and 20 to
    // 30 give l = 20, r = 10 and width 0.
    return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
}

UiBatch::UiBatch() {
    // Room for 1024 quads, at 4 vertices and 6 indices each, before the vectors grow.
    vertices_.reserve(4096);
    indices_.reserve(6144);
    commands_.reserve(128);
    clips_.reserve(16);
}

void UiBatch::Clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    // Dropping the clips too keeps an unpopped one from cutting the next batch.
    clips_.clear();
}

void UiBatch::PushClip(const ScreenRect& rect) {
    // Each entry is already cut by those below it, so the top alone is the full clip and a nested
    // clip can't widen its parent.
    clips_.push_back(clips_.empty() ? rect : clips_.back().Intersect(rect));
}

void UiBatch::PopClip() {
    if (clips_.empty()) {
        log::Warning("[Render]", "UI clip popped with none pushed");
        return;
    }
    clips_.pop_back();
}

namespace {
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); }
}  // namespace

void UiBatch::AddQuad(const Texture* tex, const Texture* outline, UiMode mode, const ScreenRect& dst,
                      const UvRect& uv, Color color, Color outlineColor) {
    if (dst.Empty()) return;
    bool clipped = !clips_.empty();
    ScreenRect clip = clipped ? clips_.back() : ScreenRect{};
    if (clipped && dst.Intersect(clip).Empty()) return;  // wholly outside: nothing to draw

    // Only the last command is compared, since joining an earlier one would change the drawing
    // order. Alternating between two textures therefore starts a command per quad.
    bool same = !commands_.empty();
    if (same) {
        const UiCommand& c = commands_.back();
        same = c.texture == tex && c.outlinePage == outline && c.mode == mode && c.clipped == clipped &&
               (!clipped || c.clip == clip);
    }
    if (!same) {
        UiCommand c;
        c.texture = tex;
        c.outlinePage = outline;
        c.mode = mode;
        c.clipped = clipped;
        c.clip = clip;
        // Starting at the current end of the indices makes each command one unbroken run.
        c.firstIndex = static_cast<std::uint32_t>(indices_.size());
        commands_.push_back(c);
    }
    std::uint32_t base = static_cast<std::uint32_t>(vertices_.size());
    const Vec2 p[4] = {{dst.x, dst.y}, {dst.Right(), dst.y}, {dst.Right(), dst.Bottom()}, {dst.x, dst.Bottom()}};
    const Vec2 t[4] = {{uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
    for (int i = 0; i < 4; ++i) {
        UiVertex v;
        v.position = p[i];
        v.uv = t[i];
        v.color[0] = ToByte(color.r);
        v.color[1] = ToByte(color.g);
        v.color[2] = ToByte(color.b);
        v.color[3] = ToByte(color.a);
        v.outline[0] = ToByte(outlineColor.r);
        v.outline[1] = ToByte(outlineColor.g);
        v.outline[2] = ToByte(outlineColor.b);
        v.outline[3] = ToByte(outlineColor.a);
        vertices_.push_back(v);
    }
    // Two triangles share the diagonal from top-left to bottom-right; the second quad, with base
    // 4, adds 4, 5, 6 and 4, 6, 7.
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    commands_.back().indexCount += 6;
}

void UiBatch::DrawSprite(const Texture* texture, const ScreenRect& dst, const UvRect& uv, Color color) {
    AddQuad(texture, nullptr, UiMode::Sprite, dst, uv, color, Color::Clear());
}

void UiBatch::DrawGlyph(const Texture* page, const ScreenRect& dst, const UvRect& uv, Color color) {
    AddQuad(page, nullptr, UiMode::Glyph, dst, uv, color, Color::Clear());
}

void UiBatch::DrawGlyph(const Texture* page, const Texture* outlinePage, const ScreenRect& dst, const UvRect& uv,
                        Color color, Color outlineColor) {
    // Without an outline page the glyph uses the plain mode, so it can share a command with other
    // plain glyphs, and outlineColor is ignored.
    if (!outlinePage) {
        DrawGlyph(page, dst, uv, color);
        return;
    }
    AddQuad(page, outlinePage, UiMode::GlyphOutline, dst, uv, color, outlineColor);
}

}  // namespace engine
