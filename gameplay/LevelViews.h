// What the board needs from the views that show it. The HUD, end-of-game and new-emoji views
// implement these next to their UIView base, so the board never depends on the view classes.
#pragma once

namespace Plumdrop {

class Level;

class LevelHud {
public:
    virtual ~LevelHud() = default;
    virtual void SetLevel(Level* level) = 0;
    virtual int DetalSmallID() const = 0;
    virtual void SetSmallerID(int id) = 0;
    virtual void OnSetProggressImage() = 0;
    virtual void OnScore(int score) = 0;
    // A score the board already had (a restored board): shown, not offered as best.
    virtual void ShowScore(int score) = 0;
    virtual void OnCheckProgressBar(int lv) = 0;
    virtual void OnDisableTutorial() = 0;
};

class LevelEndView {
public:
    virtual ~LevelEndView() = default;
    virtual void SetLevel(Level* level) = 0;
    virtual void OnSetScore(int score) = 0;
};

class LevelOfferView {
public:
    virtual ~LevelOfferView() = default;
    virtual void SetLevel(Level* level) = 0;
    virtual void OnSetEmoji(int lv) = 0;
};

}  // namespace Plumdrop
