// Explains tracking consent, then asks the platform for it. Pushed by no operation of the game.
#pragma once

#include <functional>

#include "ui/UIView.h"

class ATTView : public UIView {
public:
    void OnTrackingEnable();

    // Written by whoever pushes the view; runs after the request.
    std::function<void()> callback;

protected:
    void Awake() override;
};

// The file's name for the same view.
using ConsentView = ATTView;
