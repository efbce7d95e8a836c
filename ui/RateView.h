// Asks the player to rate the game in the platform store; dismissed through its close button.
#pragma once

#include "ui/UIView.h"

class RateView : public UIView {
public:
    void OnRatingButtonPressed();

protected:
    void Awake() override;
};
