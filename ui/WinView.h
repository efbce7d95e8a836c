// The end-of-game view: a closing phrase, the final and best scores, continue after a rewarded
// advert or start a new game.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "gameplay/LevelViews.h"
#include "ui/UIView.h"

namespace engine::ui {
class Label;
class Image;
}
class BtnRV;

class WinView : public UIView, public Plumdrop::LevelEndView {
public:
    static constexpr int kPhraseCount = 43;
    // 1 to kPhraseCount, uniformly.
    static int DrawPhrase(engine::Random& random) { return random.Range(1, kPhraseCount + 1); }
    static constexpr int SFX_GAMEOVER = 19;

    void Fields(engine::FieldVisitor& v) override;

    void SetLevel(Plumdrop::Level* level) override;
    void OnSetScore(int score) override;
    void OnContinuePlay();
    void OnReplay();
    void OnClose() override;
    void OnEndPlayingAnimShow() override;
    // The phrase and the best score follow a language change.
    void OnLanguageChanged();

    bool IsClosing() const { return isClickClose; }

    engine::Ref<engine::ui::Label> txtScore, txtTitle, txtBest;
    engine::Ref<engine::ui::Image> imgEmoji;  // the closing emoji, as a picture in the display circle
    engine::Ref<BtnRV> btnRV;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;

private:
    int phrase_ = 1;
    int shownScore_ = -1;
    long long shownBest_ = -1;
    engine::Ref<Plumdrop::Level> _level;
    bool isClickClose = false;
};
