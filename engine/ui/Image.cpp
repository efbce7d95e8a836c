/*
 * Draws a UI box as an atlas sprite or, when no sprite resolves, as a plain shape. The sprite is
 * looked up by name on first use and the result is kept until the resource generation changes;
 * Draw and SetNativeSize both go through that cache. Loading fields or changing the name resets
 * it.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/text/EmojiAtlas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIResources.h"
#include "engine/ui/UIShapes.h"

namespace engine::ui {

void Image::Fields(FieldVisitor& v) {
    v.Field("color", color_);
    v.Field("sprite", sprite_);
    v.Field("fillAmount", fillAmount_);
    v.Field("raycastTarget", raycastTarget_);
    v.Field("shape", shapeName_);
    v.Field("cornerRadius", cornerRadius_);
    v.Field("preserveAspect", preserveAspect_);
    // What follows repairs and derives state from loaded values; writing the fields out must leave
    // it alone.
    if (!v.Reading()) return;
    fillAmount_ = Clamp01(fillAmount_);
    // Zero marks the cached sprite as stale, so the next use looks it up again.
    resolvedGeneration_ = 0;
    if (shapeName_ == "rect" || shapeName_.empty()) shape_ = ImageShape::Rect;
    else if (shapeName_ == "rounded") shape_ = ImageShape::Rounded;
    else if (shapeName_ == "circle") shape_ = ImageShape::Circle;
    else {
        log::Warning("[UI]", "Image shape '" + shapeName_ + "' is unknown (rect, rounded, circle); rect used");
        shape_ = ImageShape::Rect;
    }
}

void Image::OnAnimatedValue(std::string_view property, float value) {
    if (property == "fillAmount") SetFillAmount(value);
    else if (property == "color.a") color_.a = value;
}

void Image::SetSprite(std::string name) {
    // Setting the same name again keeps the cached sprite and does not repeat the missing-sprite
    // warning.
    if (name == sprite_) return;
    sprite_ = std::move(name);
    resolvedGeneration_ = 0;
    warnedMissing_ = false;
}

const EmojiSprite* Image::ResolvedSprite() {
    if (sprite_.empty()) return nullptr;
    // A failed lookup is cached too, so a missing name costs one search per generation, not one
    // per frame.
    if (resolvedGeneration_ == ResourceGeneration()) return resolved_;
    resolvedGeneration_ = ResourceGeneration();
    const EmojiAtlas* atlas = GetSpriteAtlas();
    resolved_ = atlas ? atlas->ByName(sprite_) : nullptr;
    // Before the atlas is set nothing can be found; only a loaded atlas without the name is a mistake.
    if (!resolved_ && atlas && atlas->IsLoaded() && !warnedMissing_) {
        warnedMissing_ = true;
        log::Warning("[UI]", "Image sprite '" + sprite_ + "' is not in the sprite atlas; drawn as its shape");
    }
    return resolved_;
}

void Image::SetNativeSize() {
    const EmojiSprite* s = ResolvedSprite();
    auto* rt = GetComponent<RectTransform>();
    if (!s || !rt) return;
    // Both anchors take the minimum's place and the sprite's atlas size becomes the size in canvas
    // units. Without a resolved sprite or a RectTransform nothing changes.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = {float(s->rect.w), float(s->rect.h)};
}

void Image::Draw(UIDrawList& list, const ScreenRect& rectIn, float scale, Color tint, const UIClip& clip) {
    Color c{color_.r * tint.r, color_.g * tint.g, color_.b * tint.b, color_.a * tint.a};
    if (c.a <= 0.0f || fillAmount_ <= 0.0f) return;
    ScreenRect rect = rectIn;
    const EmojiSprite* s = ResolvedSprite();
    if (s) {
        UvRect uv{s->uvMin.x, s->uvMin.y, s->uvMax.x - s->uvMin.x, s->uvMax.y - s->uvMin.y};
        if (preserveAspect_ && s->rect.w > 0 && s->rect.h > 0) {
            float aspect = float(s->rect.w) / float(s->rect.h);
            // Fits the sprite inside the box and centres it: a 200x100 sprite in a 300x300 box has
            // aspect 2, so it is drawn 300x150, moved down by 75.
            float w = std::min(rect.w, rect.h * aspect), h = w / aspect;
            rect = {rect.x + (rect.w - w) * 0.5f, rect.y + (rect.h - h) * 0.5f, w, h};
        }
        // Rectangle and texture range shrink by the same fraction, so a partial fill uncovers the
        // sprite from its left edge instead of squeezing it. This follows the aspect fit, which
        // would otherwise work from the reduced width.
        rect.w *= fillAmount_;
        uv.w *= fillAmount_;
        UIDrawItem item;
        item.rect = rect;
        item.uv = uv;
        item.color = c;
        item.texture = UITexture::Sprites;
        item.clipped = clip.active;
        item.clip = clip.rect;
        if (!rect.Empty()) list.items.push_back(item);
        return;
    }
    // A shape: the filled part keeps its own rounded ends.
    rect.w *= fillAmount_;
    switch (shape_) {
        case ImageShape::Rect: AddRoundedRect(list, rect, 0, c, clip); break;
        // The radius is in canvas units while the rectangle is in pixels: 12 at scale 1.5 becomes
        // 18.
        case ImageShape::Rounded: AddRoundedRect(list, rect, cornerRadius_ * scale, c, clip); break;
        case ImageShape::Circle: AddEllipse(list, rect, c, clip); break;
    }
}

}  // namespace engine::ui
