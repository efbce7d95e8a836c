/*
 * Keeps a stack of views per layer and changes the stacks one transition at a time. A request
 * starts at once when the manager is ready and otherwise joins a queue, from which Update runs one
 * command per frame, outside transitions. The push and pop routines set isInTransition, call the
 * views' callbacks in a fixed order, wait for animations and clear the flag before they report
 * back; an exit that left it set would stop the queue and the back key. The overlay fades, click
 * feedback and coordinate conversions work independently of the stacks.
 */
#include "ui/UIManager.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "services/HapticFeedback.h"

namespace {
constexpr const char* kTag = "[UIManager]";

}  // namespace

void UIManager::Fields(engine::FieldVisitor& v) {
    v.Field("overlay", overlay);
    v.Field("overlayColor", overlayColor);
    v.Field("layerParents", layerParents);
    v.Field("uiCamera", uiCamera);
    v.Field("pConfetti", pConfetti);
}

void UIManager::Awake() {
    engine::SingletonPersistent<UIManager>::Awake();
    if (Instance() != this) return;
    templateCache.clear();
    queueCommands.clear();
    for (auto& s : viewStacks) s.clear();
    isInTransition = false;
    if (layerParents.size() < size_t(UILayer::COUNT))
        engine::log::Warning(kTag, "fewer layer parents than layers; views of the missing layers go under the manager");
    if (!overlay) engine::log::Warning(kTag, "no overlay image; fades only wait");
}

void UIManager::OnDestroy() { engine::SingletonPersistent<UIManager>::OnDestroy(); }

// ---------------------------------------------------------------- requests

void UIManager::PushView(const std::string& path, UILayer layer, PushCallback callback) {
    if (!ValidLayer(layer)) {
        engine::log::Error(kTag, "push of " + path + " on an unknown layer; ignored");
        return;
    }
    if (IsReady())
        StartPush(path, layer, std::move(callback));
    else
        queueCommands.push_back(std::make_unique<PushViewCommand>(path, layer, std::move(callback)));
}

void UIManager::PopView(UILayer layer, PopCallback callback) {
    if (!ValidLayer(layer)) {
        engine::log::Error(kTag, "pop of an unknown layer; ignored");
        return;
    }
    if (IsReady())
        StartPop(layer, std::move(callback));
    else
        queueCommands.push_back(std::make_unique<PopViewCommand>(layer, std::move(callback)));
}

void UIManager::PopView(UIView* view, PopCallback callback) {
    if (!engine::Exists(view)) {
        engine::log::Warning(kTag, "pop of a view that no longer exists; ignored");
        return;
    }
    PopView(view->GetLayer(), std::move(callback));
}

void UIManager::GetTopView(UILayer layer, TopViewCallback callback) {
    // A queued question is answered with the stack that the requests before it leave. An unknown
    // layer is not refused but answered with null.
    if (IsReady())
        AnswerTopView(layer, callback);
    else
        queueCommands.push_back(std::make_unique<GetTopViewCommand>(layer, std::move(callback)));
}

bool UIManager::IsLayerEmpty(UILayer layer) const { return ViewCount(layer) == 0; }

size_t UIManager::ViewCount(UILayer layer) const {
    if (!ValidLayer(layer)) return 0;
    size_t n = 0;
    for (const auto& r : viewStacks[size_t(layer)])
        if (r) ++n;
    return n;
}

void UIManager::AnswerTopView(UILayer layer, const TopViewCallback& callback) {
    if (!callback) return;
    UIView* top = nullptr;
    if (ValidLayer(layer) && !viewStacks[size_t(layer)].empty()) top = viewStacks[size_t(layer)].back().Get();
    callback(top);
}

// ---------------------------------------------------------------- frame

void UIManager::Update() {
    if (isInTransition) return;  // the back key of this frame is lost
    if (!queueCommands.empty()) {
        auto command = std::move(queueCommands.front());
        queueCommands.pop_front();
        command->Run(*this);
    }
    if (GetWorld().GetInput().BackKeyDown()) OnBackAndroid();
}

void UIManager::OnBackAndroid() {
    // The foreground is asked only when the overlay has no view. The second question is nested in
    // the first answer, because either answer may come in a later frame.
    GetTopView(UILayer::OVERLAY, [this](UIView* view) {
        if (view) {
            view->OnBackAndroid();
            return;
        }
        GetTopView(UILayer::FOREGROUND, [](UIView* v) {
            if (v) v->OnBackAndroid();
        });
    });
}

// ---------------------------------------------------------------- transitions

std::shared_ptr<const engine::Template> UIManager::GetTemplate(const std::string& path) {
    if (auto it = templateCache.find(path); it != templateCache.end()) return it->second;
    auto t = GetWorld().LoadTemplate(path);
    // A failed load is stored too, so later pushes of that path fail without loading again until
    // Awake empties the cache.
    templateCache[path] = t;
    return t;
}

void UIManager::StartPush(const std::string& path, UILayer layer, PushCallback callback) {
    // Each early exit below clears the flag again, since no routine is started that would do it.
    // The callback is not called in those cases.
    isInTransition = true;
    auto tmpl = GetTemplate(path);
    if (!tmpl) {
        // Without a template there is no view to wait for: the transition ends here.
        engine::log::Error(kTag, "no view template at " + path + "; nothing pushed");
        isInTransition = false;
        return;
    }
    if (!GetNode()->ActiveInHierarchy()) {
        engine::log::Error(kTag, "inactive; push of " + path + " dropped");
        isInTransition = false;
        return;
    }
    StartRoutine(PushViewRoutine(std::move(tmpl), layer, std::move(callback)));
}

void UIManager::StartPop(UILayer layer, PopCallback callback) {
    auto& stack = viewStacks[size_t(layer)];
    // Views destroyed behind the manager's back are forgotten first.
    std::erase_if(stack, [](const engine::Ref<UIView>& r) { return !r; });
    // An empty stack ends the request quietly, without the callback. The check has to follow the
    // clean-up above, because the routine takes the last entry without looking.
    if (stack.empty()) return;
    if (!GetNode()->ActiveInHierarchy()) {
        engine::log::Error(kTag, "inactive; pop dropped");
        return;
    }
    isInTransition = true;
    StartRoutine(PopViewRoutine(layer, std::move(callback)));
}

engine::Routine UIManager::WaitForAnimation(engine::Ref<UIView> view) {
    while (view && view->IsInAnimation()) {
        // A clip that ended without its end event, or cannot run, would hold the manager forever.
        if (engine::Animator* a = view->GetAnimator();
            a && (!a->IsPlaying() || !view->GetNode()->ActiveInHierarchy() || !a->Enabled())) {
            engine::log::Warning(kTag, view->GetNode()->Name() + ": animation cannot finish (no end event?); going on");
            break;
        }
        co_await engine::NextFrame{};
    }
}

engine::Routine UIManager::PushViewRoutine(std::shared_ptr<const engine::Template> tmpl, UILayer layer,
                                           PushCallback callback) {
    isInTransition = true;
    auto& stack = viewStacks[size_t(layer)];
    engine::Node* parent = size_t(layer) < layerParents.size() ? layerParents[size_t(layer)].Get() : nullptr;
    if (!parent) parent = GetNode();
    engine::Node* node = GetWorld().Instantiate(tmpl.get(), parent);
    UIView* created = node ? node->GetComponent<UIView>() : nullptr;
    if (!created) {
        engine::log::Error(kTag, tmpl->Path() + " has no view component; nothing pushed");
        if (node) GetWorld().Destroy(node);
        isInTransition = false;
        co_return;
    }
    // From here on the view is held by a reference that can be tested, because a callback or a
    // wait may see it destroyed.
    engine::Ref<UIView> view = created;
    view->SetLayer(layer);
    // Loading comes before the animation so the view can set its starting look, as the splash does
    // by making its logo transparent.
    view->OnLoaded();
    if (view) view->PlayShowAnimation();
    co_await WaitForAnimation(view);
    if (!view) {
        engine::log::Warning(kTag, tmpl->Path() + " was destroyed while showing");
        isInTransition = false;
        co_return;
    }
    view->OnShown();

    // The new view is not in the stack yet, so pos is the view it covers, or -1 on an empty layer.
    int pos = int(stack.size()) - 1;
    view->OnActivated();
    if (pos >= 0)
        if (UIView* old = stack[size_t(pos)].Get()) old->OnDeactivated();

    if (view && view->isFullscreen) {
        // A fullscreen view hides what it covers, down to and including the nearest fullscreen
        // view, which hid those below it when it was pushed itself. With two fullscreen views and
        // a popup on top of them, the popup goes first, then the upper fullscreen view, and the
        // lower one is not touched.
        for (int p = pos; p >= 0; --p) {
            engine::Ref<UIView> below = stack[size_t(p)];
            if (!below) continue;
            // Switched off at once, without an animation; the others play their hide one after
            // another, each awaited.
            if (below->showDefault) {
                below->SetActive(false);
            } else {
                below->PlayHideAnimation();
                co_await WaitForAnimation(below);
            }
            if (below && below->isFullscreen) break;
        }
    }

    // Stacked only now, so until this point the old top remains the layer's last entry.
    if (view) stack.push_back(view);
    isInTransition = false;
    if (callback && view) callback(view.Get());
}

engine::Routine UIManager::PopViewRoutine(UILayer layer, PopCallback callback) {
    isInTransition = true;
    auto& stack = viewStacks[size_t(layer)];
    int pos = int(stack.size()) - 1;
    engine::Ref<UIView> view = stack.back();
    // Removed before its animation, so the layer's count drops right away while the object lives
    // on until the end.
    stack.pop_back();

    // pos was taken before the removal: with three views it is 2, so pos - 1 is the new top at
    // index 1.
    if (pos > 0)
        if (UIView* top = stack[size_t(pos - 1)].Get()) top->OnActivated();
    if (view) view->OnDeactivated();

    if (view && view->isFullscreen) {
        // The reverse of the push: covered views return from the top down to the nearest
        // fullscreen one, and they are in place before the popped view plays its hide.
        for (int p = pos - 1; p >= 0; --p) {
            engine::Ref<UIView> below = stack[size_t(p)];
            if (!below) continue;
            if (below->showDefault) {
                below->SetActive(true);
            } else {
                below->PlayShowAnimation();
                co_await WaitForAnimation(below);
            }
            if (below && below->isFullscreen) break;
        }
    }

    if (view) {
        view->PlayHideAnimation();
        co_await WaitForAnimation(view);
    }
    if (view) {
        view->OnUnloaded();
        // OnUnloaded may have destroyed the view already, hence the second test.
        if (view) view->Destroy();
    }
    isInTransition = false;
    // Destroy has been called by now, so a callback must not use the popped view; it also runs
    // when the view vanished during a wait.
    if (callback) callback();
}

// ---------------------------------------------------------------- waits and fades

engine::Routine UIManager::WaitForReady() {
    engine::Ref<UIManager> self = this;
    while (self && !self->IsReady()) co_await engine::NextFrame{};
}

engine::Routine UIManager::FadeInOverlay() { return FadeRoutine(overlay, overlayColor, true); }

engine::Routine UIManager::FadeOutOverlay() { return FadeRoutine(overlay, overlayColor, false); }

engine::Routine UIManager::FadeRoutine(engine::Ref<engine::ui::Image> image, engine::Color color, bool fadeIn) {
    engine::World* world = engine::World::Current();
    if (!image || !world) co_return;
    image->GetNode()->SetActive(true);
    // Begins at 0 or 1, whatever the image shows now. At a speed of 2, say, the fade takes half a
    // second; a step past the end is replaced by the exact end value.
    float a = fadeIn ? 0.0f : 1.0f;
    // Unscaled time: fades run while the game is paused.
    while (image) {
        if (fadeIn && a >= 1) {
            image->SetColor(color.WithAlpha(1));
            co_return;
        }
        if (!fadeIn && a <= 0) {
            image->SetColor(color.WithAlpha(0));
            image->GetNode()->SetActive(false);
            co_return;
        }
        image->SetColor(color.WithAlpha(a));
        const float step = OVERLAY_FADE_SPEED * world->GetTime().UnscaledDelta();
        a += fadeIn ? step : -step;
        co_await engine::NextFrame{};
    }
}

// ---------------------------------------------------------------- feedback and camera

void UIManager::OnClickButton() {
    if (playSfx) playSfx(SFX_UI_ACCEPT);
    HapticFeedback::Generate(UIFeedbackType::ImpactLight);
}

void UIManager::OnCloseButton() {
    if (playSfx) playSfx(SFX_UI_BACK);
    HapticFeedback::Generate(UIFeedbackType::ImpactLight);
}

void UIManager::TriggerConfetti() {
    engine::Node* n = pConfetti.Get();
    if (!n) return;
    // Turned off first, so a node still active from the last burst is activated afresh.
    n->SetActive(false);
    n->SetActive(true);
}

engine::Vec2 UIManager::WorldToViewportPoint(engine::Vec3 world) const {
    engine::Vec3 v = uiCameraView_.WorldToViewport(world, GetWorld().GetInput().ScreenSize());
    return {v.x, v.y};
}

engine::Vec2 UIManager::ScreenToViewportPoint(engine::Vec3 screen) const {
    // On a 1080 by 1920 screen the point (270, 480) gives x = 0.25 and y = 1 - 0.25 = 0.75; a
    // screen without a size gives (0, 0) instead of a division by zero.
    engine::Vec2 size = GetWorld().GetInput().ScreenSize();
    if (size.x <= 0 || size.y <= 0) return {0, 0};
    // Screen pixels start top-left, viewport coordinates bottom-left.
    return {screen.x / size.x, 1.0f - screen.y / size.y};
}
