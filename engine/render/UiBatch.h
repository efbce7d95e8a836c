// The 2D screen pass: coloured textured quads and glyph quads in pixels (origin top-left), grouped into
// as few draws as texture and clip changes allow. Built on the CPU; the renderer uploads and draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Material.h"

namespace engine {

class Texture;

struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const ScreenRect&) const = default;
    float Right() const { return x + w; }
    float Bottom() const { return y + h; }
    ScreenRect Intersect(const ScreenRect& o) const;
    bool Empty() const { return w <= 0 || h <= 0; }
};

struct UiVertex {
    Vec2 position;
    Vec2 uv;
    std::uint8_t color[4];
    std::uint8_t outline[4];
};

enum class UiMode : std::uint8_t { Sprite, Glyph, GlyphOutline };

struct UiCommand {
    const Texture* texture = nullptr;  // none samples white
    const Texture* outlinePage = nullptr;
    UiMode mode = UiMode::Sprite;
    bool clipped = false;
    ScreenRect clip;
    std::uint32_t firstIndex = 0, indexCount = 0;
};

class UiBatch {
public:
    UiBatch();
    void Clear();

    // Clip rects nest: each one is intersected with the one outside it.
    void PushClip(const ScreenRect& rect);
    void PopClip();

    // Textures must stay alive until the frame is drawn.
    void DrawSprite(const Texture* texture, const ScreenRect& dst, const UvRect& uv = {},
                    Color color = Color::White());
    void DrawRect(const ScreenRect& dst, Color color) { DrawSprite(nullptr, dst, {}, color); }
    // A glyph from a single-channel coverage page: alpha = coverage x colour alpha.
    void DrawGlyph(const Texture* page, const ScreenRect& dst, const UvRect& uv, Color color);
    // The same with an outline: `outlinePage` holds the dilated coverage, drawn under the fill.
    void DrawGlyph(const Texture* page, const Texture* outlinePage, const ScreenRect& dst, const UvRect& uv,
                   Color color, Color outlineColor);

    const std::vector<UiVertex>& Vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& Indices() const { return indices_; }
    const std::vector<UiCommand>& Commands() const { return commands_; }

private:
    void AddQuad(const Texture* tex, const Texture* outline, UiMode mode, const ScreenRect& dst, const UvRect& uv,
                 Color color, Color outlineColor);
    std::vector<UiVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<UiCommand> commands_;
    std::vector<ScreenRect> clips_;
};

}  // namespace engine
