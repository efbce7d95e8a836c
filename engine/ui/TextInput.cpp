/*
 * Edits a line of UTF-8 text from routed text and key events, and mirrors it into a label.
 * ReceiveText and ReceiveKey change only the stored string or focus; Refresh then copies the
 * string to the label and toggles the placeholder. DrawCaret uses the box and layout the label
 * already has, so it belongs after the label's own Draw.
 */
#include "engine/ui/TextInput.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Label.h"

namespace engine::ui {

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
// Counts the bytes that start a code point, so a two-byte letter such as é counts as one.
size_t CountCodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += !IsContinuation(c);
    return n;
}
}  // namespace

void TextInput::Fields(FieldVisitor& v) {
    v.Field("text", text_);
    v.Field("onSubmit", onSubmit_);
    v.Field("textLabel", textLabel_);
    v.Field("placeholder", placeholder_);
    v.Field("characterLimit", characterLimit_);
    v.Field("interactable", interactable_);
}

Label* TextInput::TargetLabel() const {
    if (Label* l = textLabel_.Get()) return l;
    return GetComponent<Label>();
}

void TextInput::SetText(std::string_view text) { text_.assign(text.data(), text.size()); }

// Appends whole code points, so the limit never cuts one in half. What fits is kept, and the rest
// of the input is dropped once the limit is reached.
void TextInput::ReceiveText(std::string_view utf8) {
    // Control characters come as keys, not text.
    for (size_t i = 0; i < utf8.size();) {
        size_t len = 1;
        while (i + len < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[i + len]))) ++len;
        if (static_cast<unsigned char>(utf8[i]) >= 0x20 && utf8[i] != 0x7F) {
            if (characterLimit_ > 0 && CountCodePoints(text_) >= size_t(characterLimit_)) return;
            text_.append(utf8.substr(i, len));
        }
        i += len;
    }
}

void TextInput::ReceiveKey(TextKey key) {
    switch (key) {
        // Removes the trailing continuation bytes, then the lead byte, so one press deletes one
        // code point; on empty text it does nothing.
        case TextKey::Backspace:
            while (!text_.empty() && IsContinuation(static_cast<unsigned char>(text_.back()))) text_.pop_back();
            if (!text_.empty()) text_.pop_back();
            break;
        case TextKey::Enter:
            if (onSubmitListener_) onSubmitListener_(text_);
            // The listener may destroy this field, and the node must not be used after that.
            if (!IsAlive()) return;
            if (!onSubmit_.empty() && !HandlerTable::Dispatch(GetNode(), onSubmit_))
                log::Warning("[UI]", "TextInput '" + GetNode()->Name() + "': no handler '" + onSubmit_ +
                                         "' on its node or an ancestor");
            break;
        case TextKey::Escape: focused_ = false; break;
    }
}

void TextInput::Refresh() {
    if (Label* l = TargetLabel()) l->SetText(text_);
    if (Node* p = placeholder_.Get()) {
        // Focus hides the placeholder too, even while the text is still empty.
        bool show = text_.empty() && !focused_;
        if (p->ActiveSelf() != show) p->SetActive(show);
    }
}

void TextInput::DrawCaret(UIDrawList& list, float scale, const UIClip& clip, double time) const {
    // Visible for the first 0.6 of each second.
    if (!focused_ || std::fmod(time, 1.0) >= 0.6) return;  // blinks
    Label* l = TargetLabel();
    if (!l) return;
    const ScreenRect& box = l->TextBox();
    const TextLayout* layout = l->CurrentLayout();
    float h = layout && layout->lineHeight > 0 ? layout->lineHeight : l->FontSize() * scale;
    float x = box.x + (layout ? layout->contentWidth : 0.0f);
    // Centred text ends half its width past the middle: a box 200 wide at 50 with 80 of text puts
    // x at 190.
    if (l->Alignment() == TextAlign::Center) x = box.x + box.w * 0.5f + (layout ? layout->contentWidth * 0.5f : 0.0f);
    if (l->Alignment() == TextAlign::Right) x = box.Right();
    UIDrawItem item;
    // At least 2 pixels wide, so the caret stays visible at small scales.
    item.rect = {std::round(x + 1), box.y, std::max(2.0f, std::round(3 * scale)), h};
    item.color = l->GetColor();
    item.clipped = clip.active;
    item.clip = clip.rect;
    list.items.push_back(item);
}

}  // namespace engine::ui
