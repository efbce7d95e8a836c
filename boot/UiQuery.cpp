/*
 * Lays out the world's canvases, then walks their node trees and hands enabled buttons and
 * non-empty labels to callbacks. VisitUi makes one Visit per canvas to carry the callbacks and the
 * canvas name down the recursion, and FindButton is a filter over that same walk.
 */
#include "boot/UiQuery.h"

#include <vector>

#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEventSystem.h"

namespace boot {

namespace {

struct Visit {
    std::string_view view;
    engine::ui::UIEventSystem* events;
    const std::function<void(const ButtonOnScreen&)>* onButton;
    const std::function<void(const LabelOnScreen&)>* onLabel;

    // An inactive or dead node hides its whole subtree. One without a RectTransform is not
    // reported itself, but its children still are.
    void Walk(engine::Node* node) const {
        if (!node->IsAlive() || !node->ActiveInHierarchy()) return;
        auto* rt = node->GetComponent<engine::ui::RectTransform>();
        if (rt && *onButton)
            if (auto* b = node->GetComponent<engine::ui::Button>(); b && b->Enabled()) {
                ButtonOnScreen on{b, view, rt->ScreenRectPx(), false};
                // A rect of (100, 50, 40, 20) is probed at (120, 60); if the hit test answers with
                // another button, or there is no event system, this stays false.
                on.takesInput = events && events->ButtonAt(on.Centre()) == b;
                (*onButton)(on);
            }
        if (rt && *onLabel)
            if (auto* l = node->GetComponent<engine::ui::Label>(); l && l->Enabled() && !l->Text().empty())
                (*onLabel)(LabelOnScreen{l, view, rt->ScreenRectPx()});
        for (engine::Node* child : node->Children()) Walk(child);
    }
};

}  // namespace

void VisitUi(engine::World& world, const std::function<void(const ButtonOnScreen&)>& onButton,
             const std::function<void(const LabelOnScreen&)>& onLabel) {
    // Static so that later calls reuse the storage; a nested call refills it.
    static thread_local std::vector<engine::ui::Canvas*> canvases;
    engine::ui::Canvas::Collect(world, canvases);
    const engine::Vec2 screen = world.GetInput().ScreenSize();
    for (engine::ui::Canvas* c : canvases) c->Rebuild(screen);
    engine::ui::UIEventSystem* events = engine::ui::UIEventSystem::Current();
    // A copy: the callbacks may read the UI again.
    const std::vector<engine::ui::Canvas*> roots = canvases;
    for (engine::ui::Canvas* c : roots) Visit{c->GetNode()->Name(), events, &onButton, &onLabel}.Walk(c->GetNode());
}

std::optional<ButtonOnScreen> FindButton(engine::World& world, std::string_view view, std::string_view name) {
    std::optional<ButtonOnScreen> found;
    VisitUi(world, [&](const ButtonOnScreen& b) {
        // The first match in drawing order wins, though the walk still runs to its end.
        if (!found && b.view == view && b.button->GetNode()->Name() == name) found = b;
    });
    return found;
}

}  // namespace boot
