// Routes pointer input to the UI before the play area sees it, and answers "what UI is under this
// point". It registers an engine input handler at high priority: a press over any raycast target
// (button, scroll area, text input, an image that blocks) is taken, so its drags and release stay
// with the UI; a press over empty space is left to the play area. A click fires on release over the
// element that was pressed. Text typed on the platform goes through QueueText / QueueKey.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/math/Math.h"
#include "engine/ui/TextInput.h"

namespace engine {
struct PointerEvent;
}

namespace engine::ui {

class Button;
class Canvas;
class ScrollArea;

struct UIRaycastHit {
    Node* node = nullptr;
    int layer = 0;          // the node's engine layer ("UI" is 5)
    int sortOrder = 0;      // of its canvas
    Canvas* canvas = nullptr;
};

class UIEventSystem : public Component {
public:
    static constexpr int kInputPriority = 1000;
    ~UIEventSystem() override;

    void Fields(FieldVisitor& v) override;

    // The live, enabled event system made last; nullptr when there is none.
    static UIEventSystem* Current();

    // Every raycast target under the screen point (pixels, top-left origin), topmost first.
    // `out` is cleared first; nothing is allocated when it has room for the hits.
    void RaycastAll(Vec2 screenPoint, std::vector<UIRaycastHit>& out);
    // The button a press at the point would go to: the nearest button above the topmost hit, when
    // it is enabled and interactable; nullptr when the press lands elsewhere.
    Button* ButtonAt(Vec2 screenPoint);

    // For the platform pump: SDL_TEXTINPUT text, and Backspace / Return / Escape key presses, in the
    // order they happened. Delivered to the focused text input in the next frame's Update.
    static void QueueText(std::string_view utf8);
    static void QueueKey(TextKey key);
    // Hears each text and key as it is queued (for recordings); empty functions: nobody listens.
    struct TextObserver {
        std::function<void(std::string_view utf8)> text;
        std::function<void(TextKey key)> key;
    };
    static void SetTextObserver(TextObserver observer);
    // True while a text input has focus (the pump starts the platform's text entry then).
    bool WantsTextInput() const { return focused_.Get() != nullptr; }
    TextInput* FocusedInput() const { return focused_.Get(); }
    void Focus(TextInput* input);

    // Pixels a press may move before it turns into a scroll drag.
    float dragThreshold = 16.0f;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    struct Press {
        int pointerId = -1;
        Ref<Node> hitNode;
        Ref<Button> button;
        Ref<TextInput> input;
        Ref<ScrollArea> scroll;
        bool dragging = false;
    };
    bool OnPointer(const PointerEvent& e);
    Press* FindPress(int pointerId);
    // The topmost hit at `p` and whether `target` is it or one of its ancestors.
    bool IsUnder(Vec2 p, const Node* target);

    int handlerId_ = 0;
    std::vector<Canvas*> canvases_;
    std::vector<UIRaycastHit> hits_;
    std::vector<Press> presses_;
    Ref<TextInput> focused_;
};

}  // namespace engine::ui
