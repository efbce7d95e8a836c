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

private:
    // The first play press decides: the level it loads closes this view, and a second press before
    // that would load a second level scene beside the first (two boards, two HUDs).
    bool playPressed_ = false;
};
