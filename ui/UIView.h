// Base of every view: a template under "UI/Views/" whose root carries a UIView subclass. The view
// manager creates it, runs its "Show"/"Hide" clips and destroys it on pop.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Animator;
}

// Values index the manager's stacks.
enum class UILayer : int32_t {
    BACKGROUND = 0,
    FOREGROUND = 1,
    OVERLAY = 2,
    COUNT = 3,
};

class UIView : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;

    virtual bool IsInAnimation() const { return isInMenuTransision; }
    virtual void PlayShowAnimation();
    virtual void OnStartPlayingAnimShow() {}
    virtual void OnEndPlayingAnimShow() { isInMenuTransision = false; }
    virtual void PlayHideAnimation();
    virtual void OnStartPlayingAnimHide() {}
    virtual void OnEndPlayingAnimHide() { isInMenuTransision = false; }
    virtual void OnLoaded() {}
    virtual void OnShown() {}
    virtual void OnUnloaded() {}
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    virtual void OnBackAndroid() {}
    // Pops the top view of this view's layer.
    virtual void OnClose();

    // The clips reach the four hooks above through their events.
    void OnAnimationEvent(std::string_view event) override;

    bool IsActive() const;
    void SetActive(bool active);
    void SetLayer(UILayer l) { layer = l; }
    UILayer GetLayer() const { return layer; }
    void Destroy();

    bool IsFullscreen() const { return isFullscreen; }
    bool ShowDefault() const { return showDefault; }
    bool CanClose() const { return canClose; }
    void SetCanClose(bool on) { canClose = on; }
    engine::Animator* GetAnimator() const { return animator.Get(); }

    // Designer values.
    bool isFullscreen = false;
    bool showDefault = true;

protected:
    // Subclasses that override call the base first.
    void Awake() override;
    // Views without a frame routine of their own answer the back key themselves.
    void Update() override;

    bool isInMenuTransision = false;
    engine::Ref<engine::Animator> animator;
    UILayer layer = UILayer::FOREGROUND;
    bool canClose = true;
};
