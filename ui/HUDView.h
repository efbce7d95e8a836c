// The view over the board during play: score and best score, the level bar, the emoji strip that
// follows the highest value, the power counts, the tutorial hint and the play buttons.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "gameplay/EmojiInfo.h"
#include "gameplay/LevelViews.h"
#include "ui/UIView.h"

namespace engine {
class Animator;
class Node;
namespace ui {
class Image;
class Label;
}  // namespace ui
}  // namespace engine

namespace Base {
class Level;
}

// One picture of the strip: the emoji of a value over a tinted backdrop.
class ProgressImage : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;

    // Shows value `pos`; a value outside the emoji list shows its first entry.
    void OnSetImage(int pos);
    std::string GetSprite(int pos);

    engine::TemplateRef _block;  // block template; its listEmojiData is the emoji list
    engine::Ref<engine::Node> objImg, objText;
    engine::Ref<engine::ui::Image> img;
    engine::Ref<engine::ui::Image> bgImg;

private:
    const Plumdrop::EmojiInfo* InfoFor(int pos);
    // Read once from the block template.
    std::optional<std::vector<Plumdrop::EmojiInfo>> emojis_;
};

// The level-up banner: its clip's end switches it off.
class LevelUpAnim : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    void OnAnimationEvent(std::string_view event) override;
    void OnAnimationDone();

    engine::Ref<engine::Node> objContent;
};

class HUDView : public UIView, public Plumdrop::LevelHud {
public:
    void Fields(engine::FieldVisitor& v) override;

    // ---- fed by the level
    void SetLevel(Plumdrop::Level* l) override;
    void SetLevelBase(Base::Level* l);
    int DetalSmallID() const override { return detalSmallID; }
    void SetSmallerID(int id) override { smallerID = id; }
    void OnSetProggressImage() override;
    void OnScore(int s) override;
    void ShowScore(int s) override;
    void OnCheckProgressBar(int maxID) override;
    void OnDisableTutorial() override;
    void OnForceUpdateProgress(int maxLv);
    // ---- debug mode
    // Shows the button that opens the debug view.
    void ShowDebugButton();
    // Hides or shows everything of the HUD but the debug button; what was hidden before stays so.
    void EnableHUD(bool isShow);
    void ToggleVisibility() { EnableHUD(!hudVisible_); }
    bool IsHudVisible() const { return hudVisible_; }
    // The debug button: the debug view, told which HUD it belongs to.
    void OnDebug();

    // ---- buttons
    void OnSetting();
    void OnReplay();
    void ExitLevel();
    void OnBomb();
    void OnCombine();

    void OnEndPlayingAnimShow() override;
    // Texts the view writes itself follow a language change.
    void OnLanguageChanged();

    int CurrentLevel() const { return currentLevel; }
    int SmallerID() const { return smallerID; }
    int Score() const { return _score; }
    Base::Level* GetLevelRef() const { return level.Get(); }

    // Template references.
    engine::Ref<engine::Node> objTutorial;
    engine::Ref<engine::ui::Label> txtScore, txtBestScore;
    std::vector<engine::Ref<engine::Node>> objProgress, objLevel, objQuest;
    engine::Ref<engine::Animator> animScore;
    engine::Ref<engine::ui::Image> imgProgress;
    engine::Ref<engine::ui::Label> txtCurrentLevel, txtNextLevel;
    engine::Ref<engine::Node> objLevelUp;
    std::vector<engine::Ref<ProgressImage>> imageProgress;
    engine::Ref<engine::ui::Image> imgNewEmoji;
    int detalSmallID = 2;
    engine::Ref<engine::ui::Label> txtBomb, txtHeart;
    engine::Ref<engine::Node> btnDebug;

protected:
    void Awake() override;
    // Has a frame routine of its own: the back key does not reach it here.
    void Update() override;
    void OnDestroy() override;

private:
    void OnCheckNextLevel();
    void ShowLevels();
    void ShowBestScore();
    void UsePower(bool bomb);

    engine::Ref<Base::Level> level;
    bool hudVisible_ = true;
    std::vector<engine::Ref<engine::Node>> hiddenByDebug_;
    int currentLevel = 1;
    int smallerID = 0;
    int _score = 0;
    bool scored_ = false;  // a merge has scored since this HUD came
};
