// A UI picture: a sprite from the sprite atlas, or a generated shape (plain, rounded, circle), tinted by
// a colour. A fill amount below 1 shows the left part only, for bars.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UIDrawList.h"

namespace engine {
struct EmojiSprite;
}

namespace engine::ui {

enum class ImageShape : std::uint8_t { Rect, Rounded, Circle };

class Image : public Component {
public:
    void Fields(FieldVisitor& v) override;
    void OnAnimatedValue(std::string_view property, float value) override;

    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    // Sprite name in the sprite atlas ("snail", "bomb"); empty draws the shape.
    const std::string& Sprite() const { return sprite_; }
    void SetSprite(std::string name);
    // 0..1 of the image shown, from the left, for bars.
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = Clamp01(f); }
    // Whether pointer raycasts stop at this image.
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    ImageShape Shape() const { return shape_; }
    void SetShape(ImageShape s) { shape_ = s; }
    // Corner radius of a rounded shape, in canvas units.
    float CornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(float r) { cornerRadius_ = r; }
    // Sprites keep their aspect inside the rectangle instead of stretching.
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool on) { preserveAspect_ = on; }
    // Sizes the node's rectangle to the sprite's pixels (canvas units); nothing without a sprite.
    void SetNativeSize();

    // The atlas entry for Sprite(), or nullptr (a missing name is logged once per name).
    const EmojiSprite* ResolvedSprite();
    // Adds this image's quads for a rectangle in pixels; `scale` is the canvas scale (pixels per unit).
    void Draw(UIDrawList& list, const ScreenRect& rect, float scale, Color tint, const UIClip& clip);

private:
    Color color_ = Color::White();
    std::string sprite_;
    std::string shapeName_ = "rect";
    float fillAmount_ = 1.0f;
    float cornerRadius_ = 24.0f;
    bool raycastTarget_ = true;
    bool preserveAspect_ = false;
    ImageShape shape_ = ImageShape::Rect;

    const EmojiSprite* resolved_ = nullptr;
    uint32_t resolvedGeneration_ = 0;
    bool warnedMissing_ = false;
};

}  // namespace engine::ui
