// A text label: rich text (`<color=#RRGGBB>`), line breaks, wrapping at the rectangle's width,
// alignment, a font chosen by name and the current language, size in canvas units, colour, outline.
// It lays its text out again only when the text, font, size, style or rectangle width changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/UIDrawList.h"

namespace engine::ui {

enum class VerticalAlign : std::uint8_t { Top, Middle, Bottom };

class Label : public Component {
public:
    void Fields(FieldVisitor& v) override;
    void OnAnimatedValue(std::string_view property, float value) override;

    const std::string& Text() const { return text_; }
    void SetText(std::string_view text);
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    // Font name registered with RegisterFontChain ("" is "default").
    const std::string& Font() const { return font_; }
    void SetFont(std::string_view font);
    float FontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = size; }
    TextAlign Alignment() const { return align_; }
    void SetAlignment(TextAlign a) { align_ = a; }
    VerticalAlign VerticalAlignment() const { return valign_; }
    void SetVerticalAlignment(VerticalAlign a) { valign_ = a; }
    bool Wrap() const { return wrap_; }
    void SetWrap(bool on) { wrap_ = on; }
    // Outline width in canvas units; 0 for none.
    void SetOutline(float width, Color color) {
        outlineWidth_ = width;
        outlineColor_ = color;
    }
    float OutlineWidth() const { return outlineWidth_; }
    Color OutlineColor() const { return outlineColor_; }
    void SetOutlineColor(Color color) { outlineColor_ = color; }
    // Shrinks the text (never grows it) until it fits the rectangle: long translations stay inside.
    bool ShrinkToFit() const { return shrinkToFit_; }
    void SetShrinkToFit(bool on) {
        shrinkToFit_ = on;
        dirty_ = true;
    }
    // A sibling (an icon beside the text) whose rectangle the label's rectangle is narrowed to keep clear
    // of, by `clearance` canvas units, whatever the text and the language; with `clearBothSides` the
    // other side gives up as much, so the text stays centred where it was. In right-to-left text the
    // label and its icon change sides in their parent, so the icon leads the text there too (unless
    // `leadingIcon` is false: then a label set to the left keeps to the left, by its icon).
    Node* ClearOf() const { return clearOf_.Get(); }
    bool LeadingIcon() const { return leadingIcon_; }
    void SetLeadingIcon(bool on) { leadingIcon_ = on; }
    // Whether the text's first paragraph reads right to left (false without a text engine or font).
    bool ReadsRightToLeft(float canvasScale);
    // Set by the layout: the label and its icon have changed sides.
    void SetMirrored(bool on) { mirrored_ = on; }
    float Clearance() const { return clearance_; }
    bool ClearBothSides() const { return clearBothSides_; }
    void SetClearOf(Node* sibling, float clearance) {
        clearOf_ = sibling;
        clearance_ = clearance;
    }
    // A single line set to the middle centres its glyphs rather than its line box: a short pill keeps a
    // script with tall ascenders or deep descenders (Arabic) inside it.
    bool CentreGlyphs() const { return centreGlyphs_; }
    void SetCentreGlyphs(bool on) { centreGlyphs_ = on; }
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    // The current layout (nullptr before the first layout or without a text engine).
    const TextLayout* CurrentLayout() const { return layout_.get(); }
    // How many times the text was laid out: a frame where nothing changed adds nothing.
    uint64_t LayoutCount() const { return layoutCount_; }
    // Where the text box was last drawn, in screen pixels.
    const ScreenRect& TextBox() const { return box_; }
    // What the glyphs cover, in screen pixels, as last drawn (empty without glyphs).
    ScreenRect InkBox() const;

    // The widest line at the asked size, unwrapped and unshrunk, in pixels at this canvas scale (0 without
    // a text engine or font): what a box that fits its text needs.
    float NaturalWidth(float canvasScale);

    // Lays out again when something changed; `widthPx` and `heightPx` are the unscaled rectangle's size
    // in pixels (a height of 0 or less: no limit for shrinking).
    void Prepare(float widthPx, float canvasScale, float heightPx = 0);
    // Adds the glyph quads; `k` is the node scale between the layout's pixels and the screen.
    void Draw(UIDrawList& list, const ScreenRect& rect, Vec2 k, Color tint, const UIClip& clip);

private:
    bool ResolveFont();
    TextStyle StyleFor(float widthPx, float canvasScale) const;

    std::string text_;
    std::string font_;
    std::string alignName_ = "left";
    std::string valignName_ = "top";
    float fontSize_ = 48;
    Color color_ = Color::White();
    float lineSpacing_ = 1.0f;
    float outlineWidth_ = 0;
    Color outlineColor_ = Color::Black();
    TextAlign align_ = TextAlign::Left;
    VerticalAlign valign_ = VerticalAlign::Top;
    bool wrap_ = true;
    bool richText_ = true;
    bool raycastTarget_ = false;
    bool shrinkToFit_ = false;
    Ref<Node> clearOf_;
    float clearance_ = 16;
    bool clearBothSides_ = false;
    bool leadingIcon_ = true;
    bool mirrored_ = false;
    bool centreGlyphs_ = false;

    std::shared_ptr<const TextLayout> natural_;
    TextStyle naturalStyle_;
    bool naturalDirty_ = true;
    std::shared_ptr<const TextLayout> layout_;
    TextStyle style_;  // as asked for, before any shrinking
    float fitHeight_ = 0;
    float fitWidth_ = 0;
    FontChainId chain_ = kNoChain;
    uint32_t generation_ = 0;
    bool dirty_ = true;
    bool warnedChain_ = false;
    uint64_t layoutCount_ = 0;
    ScreenRect box_;
    Vec2 drawnScale_{1, 1};
};

}  // namespace engine::ui
