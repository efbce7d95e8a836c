// A one-line text field. A tap focuses it; typed text arrives through the UI event system's text
// queue (fed by whoever pumps the platform's events); Enter submits: the named handler ("onSubmit")
// and the submit listener run, and the field keeps focus. Shows its text in a label, with an
// optional placeholder node shown while the text is empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/ui/UIDrawList.h"

namespace engine::ui {

class Label;

enum class TextKey { Backspace, Enter, Escape };

class TextInput : public Component {
public:
    void Fields(FieldVisitor& v) override;

    const std::string& Text() const { return text_; }
    void SetText(std::string_view text);
    bool IsFocused() const { return focused_; }
    bool Interactable() const { return interactable_; }
    void SetSubmitListener(std::function<void(std::string_view)> listener) { onSubmitListener_ = std::move(listener); }

    // Event routing (UIEventSystem).
    void SetFocused(bool focused) { focused_ = focused; }
    void ReceiveText(std::string_view utf8);
    void ReceiveKey(TextKey key);

    // Shows the text in the label (each frame; cheap when nothing changed) and the caret when focused.
    void Refresh();
    void DrawCaret(UIDrawList& list, float scale, const UIClip& clip, double time) const;

private:
    Label* TargetLabel() const;

    std::string text_;
    std::string onSubmit_;
    Ref<Label> textLabel_;
    Ref<Node> placeholder_;
    int characterLimit_ = 0;  // code points; 0 is no limit
    bool interactable_ = true;
    bool focused_ = false;
    std::function<void(std::string_view)> onSubmitListener_;
};

}  // namespace engine::ui
