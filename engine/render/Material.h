// How a mesh is shaded: a shader kind, named colours, a texture and the atlas cell it shows.
// A plain value: every renderer copies its own instance and changes it freely.
#pragma once

#include <array>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

enum class ShaderKind {
    Lit,       // sun, ambient, shadows; "_Color" tints
    Unlit,     // "_Color" times the texture, no light
    Gradient,  // vertical blend over the mesh's uv: "_ColorTop" at the top, "_Color" at the bottom
    Sky,       // the same blend read from "_Color2" (top) and "_Color1" (bottom)
};

enum class BlendMode { Opaque, Alpha, Additive };

// How the texture meets "_Color": multiplied, or laid over it by the texture's alpha (an emoji on a block).
enum class TextureMode { Multiply, Decal };

// The atlas sub-rectangle in uv units, top-left origin.
struct UvRect {
    float x = 0, y = 0, w = 1, h = 1;
    constexpr bool operator==(const UvRect&) const = default;
};

class Material {
public:
    static constexpr int kMaxColors = 6;
    static constexpr int kMaxNameLength = 23;

    ShaderKind kind = ShaderKind::Lit;
    BlendMode blend = BlendMode::Opaque;
    TexturePtr texture;  // none samples white
    UvRect uvRect;
    TextureMode textureMode = TextureMode::Multiply;
    float gloss = 0.35f;  // 0 matte .. 1 shiny
    bool castShadows = true;
    bool receiveShadows = true;

    Material() = default;
    explicit Material(ShaderKind k) : kind(k) {}
    static Material Lit(Color color);
    static Material Unlit(Color color);
    static Material Gradient(Color top, Color bottom);  // "_ColorTop", "_Color"
    static Material Sky(Color top, Color bottom);       // "_Color2", "_Color1"

    // Sets or adds the named colour. Names past kMaxNameLength or past kMaxColors entries are refused
    // with a log line.
    bool SetColor(std::string_view name, Color value);
    Color GetColor(std::string_view name, Color fallback = Color::White()) const;
    bool HasColor(std::string_view name) const;
    int ColorCount() const { return count_; }

    // The colours the gradient kinds blend, top then bottom.
    void GradientColors(Color& top, Color& bottom) const;
    // The tint the lit and unlit kinds use.
    Color Tint() const { return GetColor("_Color"); }
    bool IsTransparent() const { return blend != BlendMode::Opaque; }

private:
    struct Entry {
        std::array<char, kMaxNameLength + 1> name{};
        Color value;
    };
    int Find(std::string_view name) const;
    std::array<Entry, kMaxColors> colors_{};
    int count_ = 0;
};

}  // namespace engine
