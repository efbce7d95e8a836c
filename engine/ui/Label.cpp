/*
 * Turns a string and its style into cached glyph layouts, then into draw items. Prepare resolves
 * the font, builds a pixel style and lays the text out only when one of its inputs changed; Draw
 * places that layout in a rectangle and records the box and scale it used, which InkBox reads. So
 * Prepare comes before Draw, and Draw before InkBox. A second, unwrapped layout is kept apart for
 * NaturalWidth and ReadsRightToLeft, so that measuring never disturbs the drawn one. Setters
 * mostly mark caches stale or leave the style comparison to notice the change.
 */
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/UIResources.h"

namespace engine::ui {

void Label::Fields(FieldVisitor& v) {
    v.Field("text", text_);
    v.Field("font", font_);
    v.Field("fontSize", fontSize_);
    v.Field("color", color_);
    v.Field("alignment", alignName_);
    v.Field("verticalAlignment", valignName_);
    v.Field("wrap", wrap_);
    v.Field("lineSpacing", lineSpacing_);
    v.Field("outlineWidth", outlineWidth_);
    v.Field("outlineColor", outlineColor_);
    v.Field("richText", richText_);
    v.Field("raycastTarget", raycastTarget_);
    v.Field("shrinkToFit", shrinkToFit_);
    v.Field("clearOf", clearOf_);
    v.Field("clearance", clearance_);
    v.Field("clearBothSides", clearBothSides_);
    v.Field("leadingIcon", leadingIcon_);
    v.Field("centreGlyphs", centreGlyphs_);
    // Only a reading visitor gets past here: the loaded names are turned into enums and both
    // cached layouts are dropped. Saving leaves the caches alone.
    if (!v.Reading()) return;
    dirty_ = true;
    naturalDirty_ = true;
    // ResolveFont looks the font chain up again when this differs from the resource generation.
    generation_ = 0;
    if (alignName_ == "left") align_ = TextAlign::Left;
    else if (alignName_ == "center") align_ = TextAlign::Center;
    else if (alignName_ == "right") align_ = TextAlign::Right;
    else {
        log::Warning("[UI]", "Label alignment '" + alignName_ + "' is unknown (left, center, right); left used");
        align_ = TextAlign::Left;
    }
    if (valignName_ == "top") valign_ = VerticalAlign::Top;
    else if (valignName_ == "middle") valign_ = VerticalAlign::Middle;
    else if (valignName_ == "bottom") valign_ = VerticalAlign::Bottom;
    else {
        log::Warning("[UI]", "Label verticalAlignment '" + valignName_ + "' is unknown (top, middle, bottom); top used");
        valign_ = VerticalAlign::Top;
    }
}

void Label::OnAnimatedValue(std::string_view property, float value) {
    // No relayout is needed, since Draw applies the colour afresh each time.
    if (property == "color.a") color_.a = value;
}

void Label::SetText(std::string_view text) {
    // TextInput::Refresh passes its text on every call, so equal text must not mark the layouts
    // stale.
    if (text == text_) return;
    text_.assign(text.data(), text.size());
    dirty_ = true;
    naturalDirty_ = true;
}

void Label::SetFont(std::string_view font) {
    if (font == font_) return;
    font_.assign(font.data(), font.size());
    // The dirty flags are not set here: ResolveFont sets both when it sees the generation
    // mismatch.
    generation_ = 0;
}

bool Label::ResolveFont() {
    TextEngine* text = GetTextEngine();
    if (!text) {
        // Static, so all labels together log this once.
        static bool logged = false;
        if (!logged) log::Warning("[UI]", "no text engine set for the UI; labels draw nothing");
        logged = true;
        return false;
    }
    if (generation_ != ResourceGeneration()) {
        generation_ = ResourceGeneration();
        chain_ = ResolveFontChain(font_);
        dirty_ = true;  // a new language or a reset text engine
        naturalDirty_ = true;
        // One warning per label: the flag is not cleared when the font or the generation changes.
        if (chain_ == kNoChain && !warnedChain_) {
            warnedChain_ = true;
            log::Warning("[UI]", "Label '" + GetNode()->Name() + "': no font chain for font '" + font_ +
                                     "'; text not drawn");
        }
    }
    return chain_ != kNoChain;
}

// Converts canvas units to whole pixels. Font size 48 at scale 1.5 gives 72; an outline of 0.3 at
// scale 1 would round to 0 and is raised to 1, so a thin outline does not vanish.
TextStyle Label::StyleFor(float widthPx, float canvasScale) const {
    TextStyle st;
    st.chain = chain_;
    st.pixelSize = std::max(1, int(std::lround(fontSize_ * canvasScale)));
    // Rounding down also keeps the style equal for widths such as 200.2 and 200.7, which avoids a
    // relayout for a change below one pixel.
    st.maxWidth = wrap_ ? std::floor(widthPx) : 0.0f;
    st.align = align_;
    st.lineSpacing = lineSpacing_;
    st.outlinePx = outlineWidth_ > 0 ? std::max(1, int(std::lround(outlineWidth_ * canvasScale))) : 0;
    st.richText = richText_;
    // The exact opposite of the icon condition in Draw's flip test; change both together, or the
    // lines and the box would align by different rules.
    st.literalAlign = clearOf_.Get() != nullptr && !mirrored_;
    return st;
}

float Label::NaturalWidth(float canvasScale) {
    if (!ResolveFont()) return 0;
    const TextStyle st = StyleFor(0, canvasScale);
    // The style includes the pixel size, so a new canvas scale measures again even when the text
    // is the same.
    if (naturalDirty_ || !natural_ || !(st == naturalStyle_)) {
        naturalStyle_ = st;
        naturalDirty_ = false;
        natural_ = GetTextEngine()->Layout(st, text_);
    }
    return natural_ ? natural_->contentWidth : 0;
}

bool Label::ReadsRightToLeft(float canvasScale) {
    // Called for its side effect of bringing natural_ up to date; the width itself is not used.
    NaturalWidth(canvasScale);
    return natural_ && natural_->rightToLeft;
}

void Label::Prepare(float widthPx, float canvasScale, float heightPx) {
    if (!ResolveFont()) return;
    TextEngine* text = GetTextEngine();
    TextStyle st = StyleFor(widthPx, canvasScale);
    // Height counts as an input only when shrinking, so other labels are not laid out again when
    // their rectangle grows taller.
    const float fitHeight = shrinkToFit_ ? std::floor(heightPx) : 0.0f;
    // An unwrapped text's layout does not depend on the width, but its shrinking does.
    const float fitWidth = shrinkToFit_ && !wrap_ ? std::floor(widthPx) : 0.0f;
    // Compares with the style as asked for. Comparing with the shrunk one would lay a shrunk label
    // out again on every call.
    if (!dirty_ && layout_ && st == style_ && fitHeight == fitHeight_ && fitWidth == fitWidth_) return;
    style_ = st;
    fitHeight_ = fitHeight;
    fitWidth_ = fitWidth;
    dirty_ = false;
    layout_ = text->Layout(st, text_);
    // Counts once per pass through here; the smaller sizes tried below are not added.
    ++layoutCount_;
    if (!shrinkToFit_) return;
    // A few smaller sizes at most; each is laid out once and then cached with the label.
    for (int step = 0; step < 8 && st.pixelSize > 8; ++step) {
        const bool tooWide = !wrap_ && widthPx > 0 && layout_->contentWidth > std::floor(widthPx) + 0.5f;
        // One line may reach past a short box (tall scripts): only a wrapped text that overflows shrinks.
        const bool tooTall = fitHeight > 0 && layout_->lineCount > 1 && layout_->size.y > fitHeight + 0.5f;
        if (!tooWide && !tooTall) break;
        float k = 0.9f;
        if (tooWide) k = std::min(k, std::floor(widthPx) / layout_->contentWidth);
        // Wrapped text breaks into fewer lines as it shrinks, so the height ratio would overshoot;
        // it goes down by tenths instead, as 40, 36, 32.
        if (tooTall && !wrap_) k = std::min(k, fitHeight / layout_->size.y);
        // Drops by at least one pixel, so the loop always progresses, and stops at 8.
        st.pixelSize = std::max(8, std::min(st.pixelSize - 1, int(std::floor(float(st.pixelSize) * k))));
        // The outline shrinks in step with the glyphs: 4 pixels at size 40 becomes 3 at size 26
        // (2.6 rounded).
        st.outlinePx = outlineWidth_ > 0 ? std::max(1, int(std::lround(outlineWidth_ * canvasScale * float(st.pixelSize) /
                                                                       float(style_.pixelSize))))
                                         : 0;
        layout_ = text->Layout(st, text_);
    }
}

// Quad positions are relative to the layout's origin, so the bounds are scaled and moved by the
// values Draw last stored.
ScreenRect Label::InkBox() const {
    if (!layout_ || layout_->quads.empty()) return {};
    const Vec2 k = drawnScale_;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const GlyphQuad& q : layout_->quads) {
        x0 = std::min(x0, q.min.x);
        y0 = std::min(y0, q.min.y);
        x1 = std::max(x1, q.max.x);
        y1 = std::max(y1, q.max.y);
    }
    return {box_.x + x0 * k.x, box_.y + y0 * k.y, (x1 - x0) * k.x, (y1 - y0) * k.y};
}

void Label::Draw(UIDrawList& list, const ScreenRect& rect, Vec2 k, Color tint, const UIClip& clip) {
    if (!layout_) return;
    const TextLayout& L = *layout_;
    // A right-to-left text set to the left starts at the right edge instead, unless it sits beside an
    // icon that kept its side: then it stays by its icon.
    const bool flip = align_ == TextAlign::Left && L.rightToLeft && (!clearOf_.Get() || mirrored_);
    const TextAlign align = flip ? TextAlign::Right : align_;
    // The share of the free space that goes before the text: with 100 pixels of text in 300,
    // centre starts 100 in and right 200 in. Text wider than the rectangle makes the space
    // negative, so centred text sticks out equally on both sides.
    const float hf = align == TextAlign::Left ? 0.0f : (align == TextAlign::Center ? 0.5f : 1.0f);
    const float vf = valign_ == VerticalAlign::Top ? 0.0f : (valign_ == VerticalAlign::Middle ? 0.5f : 1.0f);
    float ox = rect.x + (rect.w - L.size.x * k.x) * hf;
    float oy = rect.y + (rect.h - L.size.y * k.y) * vf;
    if (centreGlyphs_ && valign_ == VerticalAlign::Middle && L.lineCount == 1 && !L.quads.empty()) {
        float top = L.quads.front().min.y, bottom = L.quads.front().max.y;
        for (const GlyphQuad& q : L.quads) {
            top = std::min(top, q.min.y);
            bottom = std::max(bottom, q.max.y);
        }
        // Puts the middle of the glyphs on the middle of the rectangle. Glyphs from 10 to 50 in a
        // rectangle 100 high at y 0 give oy = 20, so they cover 30 to 70.
        oy = rect.y + rect.h * 0.5f - (top + bottom) * 0.5f * k.y;
    }
    const bool unscaled = k.x == 1.0f && k.y == 1.0f;
    if (unscaled) {  // whole pixels keep glyphs crisp
        ox = std::round(ox);
        oy = std::round(oy);
    }
    // Stored before the transparency exit below, so the caret and InkBox have a current position
    // even when nothing is drawn.
    box_ = {ox, oy, L.size.x * k.x, L.size.y * k.y};
    drawnScale_ = k;
    Color base{color_.r * tint.r, color_.g * tint.g, color_.b * tint.b, color_.a * tint.a};
    if (base.a <= 0) return;
    auto emit = [&](const GlyphQuad& q, Color c) {
        UIDrawItem item;
        item.rect = {ox + q.min.x * k.x, oy + q.min.y * k.y, (q.max.x - q.min.x) * k.x, (q.max.y - q.min.y) * k.y};
        item.uv = {q.uvMin.x, q.uvMin.y, q.uvMax.x - q.uvMin.x, q.uvMax.y - q.uvMin.y};
        item.color = c;
        item.texture = UITexture::Glyphs;
        item.page = q.page;
        item.clipped = clip.active;
        item.clip = clip.rect;
        list.items.push_back(item);
    };
    // Outlines go into the list before the fills, so that no glyph's outline covers a neighbour's
    // fill. Their alpha is multiplied by the text's, so they fade together.
    if (!L.outlineQuads.empty()) {
        Color oc{outlineColor_.r * tint.r, outlineColor_.g * tint.g, outlineColor_.b * tint.b,
                 outlineColor_.a * base.a};
        for (const GlyphQuad& q : L.outlineQuads) emit(q, oc);
    }
    for (const GlyphQuad& q : L.quads) emit(q, QuadColor(L, q, base));
}

}  // namespace engine::ui
