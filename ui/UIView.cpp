/*
 * Holds the behaviour views share: starting the show and hide clips, tracking whether one is
 * running, and closing. The play methods raise a flag that IsInAnimation reports, and the clip's
 * end event lowers it through OnAnimationEvent. Closing goes through the manager, while Destroy
 * hands the view's whole node to the world.
 */
#include "ui/UIView.h"

#include "engine/anim/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "ui/UIManager.h"

void UIView::Fields(engine::FieldVisitor& v) {
    v.Field("isFullscreen", isFullscreen);
    v.Field("showDefault", showDefault);
    v.Field("canClose", canClose);
}

void UIView::Awake() { animator = GetComponent<engine::Animator>(); }

void UIView::Update() {
    if (GetWorld().GetInput().BackKeyDown()) OnBackAndroid();
}

void UIView::PlayShowAnimation() {
    engine::Animator* a = animator.Get();
    if (!a) return;
    // A clip that is missing would leave the view in transition for good.
    if (!a->HasClip("Show")) {
        a->SetTrigger("Show");  // logs the missing clip
        return;
    }
    a->SetTrigger("Show");
    // Raised only on this path, because only an existing clip can send the end event that lowers
    // it.
    isInMenuTransision = true;
}

void UIView::PlayHideAnimation() {
    engine::Animator* a = animator.Get();
    if (!a) return;
    if (!a->HasClip("Hide")) {
        a->SetTrigger("Hide");
        return;
    }
    a->SetTrigger("Hide");
    isInMenuTransision = true;
}

// Matching is exact and unknown names are ignored; the hooks are virtual, so a subclass such as
// WinView gets its override called.
void UIView::OnAnimationEvent(std::string_view event) {
    if (event == "OnStartPlayingAnimShow")
        OnStartPlayingAnimShow();
    else if (event == "OnEndPlayingAnimShow")
        OnEndPlayingAnimShow();
    else if (event == "OnStartPlayingAnimHide")
        OnStartPlayingAnimHide();
    else if (event == "OnEndPlayingAnimHide")
        OnEndPlayingAnimHide();
}

void UIView::OnClose() {
    if (UIManager* m = UIManager::Instance()) m->PopView(layer);
}

bool UIView::IsActive() const { return GetNode()->ActiveSelf(); }

void UIView::SetActive(bool active) { GetNode()->SetActive(active); }

void UIView::Destroy() { GetWorld().Destroy(GetNode()); }
