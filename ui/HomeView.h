// The home screen: play buttons, three of which first choose the game mode.
#pragma once

#include "ui/UIView.h"

class HomeView : public UIView {
public:
    void PlayGame();
    void PlayGameQuest();
    void PlayGameProgress();
    void PlayGameLevel();

protected:
    void Awake() override;
};
