// Tells the player a newer version is in the store. Pushed by no operation of the game.
#pragma once

#include "engine/core/Object.h"
#include "ui/UIView.h"

namespace engine {
class Node;
}

class UpdateView : public UIView {
public:
    static constexpr const char* kPath = "UI/Views/UpdateView";

    void Fields(engine::FieldVisitor& v) override;
    void OnLoaded() override;
    void OnUpdateButtonPressed();

    // Cross-promotion button, refreshed (here: hidden) by the services when the view loads.
    engine::Ref<engine::Node> crossPromoButton;

protected:
    void Awake() override;
};
