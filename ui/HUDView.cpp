/*
 * Shows the running game's score, level and emoji strip, and turns button presses into calls on
 * the level, the game or the UI manager. The level pushes values in: OnScore and ShowScore feed
 * the level bar, while OnCheckProgressBar moves the strip's window, whose start is smallerID.
 * Power counts are instead read from the save data in each Update. Awake puts everything in its
 * opening state, and the group for the current game mode appears only when the show animation has
 * ended. Setting, replay and exit are ignored while the host is changing levels.
 */
#include "ui/HUDView.h"

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Node.h"
#include "engine/core/Template.h"
#include "engine/text/EmojiAtlas.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UIResources.h"
#include "framework/Level.h"
#include "game/EventListener.h"
#include "game/Game.h"
#include "game/DebugView.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "services/Logger.h"
#include "services/TrackingManager.h"
#include "storage/OfflineData.h"
#include "storage/SaveDataClass.h"
#include "ui/RegisterViewComponents.h"
#include "ui/UIManager.h"

namespace {
void SetGroupActive(const std::vector<engine::Ref<engine::Node>>& group, bool on) {
    for (const auto& n : group)
        if (n) n->SetActive(on);
}
void SetLabel(const engine::Ref<engine::ui::Label>& label, const std::string& text) {
    if (label) label->SetText(text);
}
}  // namespace

// ---------------------------------------------------------------- ProgressImage

void ProgressImage::Fields(engine::FieldVisitor& v) {
    v.Field("_block", _block);
    v.Field("objImg", objImg);
    v.Field("objText", objText);
    v.Field("img", img);
    v.Field("bgImg", bgImg);
}

// Finds the emoji entry for a value, reading the list from the block template on first use. An
// unset emojis_ means not read yet, while a set but empty one means the template gave nothing, so
// neither the read nor the warning is repeated.
const Plumdrop::EmojiInfo* ProgressImage::InfoFor(int pos) {
    if (!emojis_) {
        emojis_.emplace();
        if (_block) {
            for (const auto& comp : _block.asset->Root().value("components", nlohmann::json::array()))
                if (comp.is_object() && comp.value("type", "") == "Block") {
                    engine::JsonFieldReader reader(comp, _block.path);
                    reader.Field("listEmojiData", *emojis_);
                }
        }
        if (emojis_->empty())
            Orvex::Logger::Warning(GetNode()->Name() + ": block template '" + _block.path + "' lists no emoji", "[UI]");
    }
    if (emojis_->empty()) return nullptr;
    // With five entries, 4 gives entry 4, while 5 and -1 both give entry 0. Negative values do
    // occur, since the strip's start can fall below zero.
    const size_t i = (pos > 0 && size_t(pos) < emojis_->size()) ? size_t(pos) : 0;
    return &(*emojis_)[i];
}

// Returns an empty name when there is no entry, or when neither the entry nor the atlas supplies a
// picture.
std::string ProgressImage::GetSprite(int pos) {
    const Plumdrop::EmojiInfo* info = InfoFor(pos);
    if (!info) return {};
    if (!info->sprite.empty()) return info->sprite;
    // Without a sprite name the atlas picture of the entry's value stands in.
    if (const engine::EmojiAtlas* atlas = engine::ui::GetSpriteAtlas())
        if (const engine::EmojiSprite* s = atlas->ByValue(info->level)) return s->name;
    return {};
}

void ProgressImage::OnSetImage(int pos) {
    const Plumdrop::EmojiInfo* info = InfoFor(pos);
    // With no emoji list, picture and backdrop keep what they had.
    if (!info) return;
    if (img) img->SetSprite(GetSprite(pos));
    if (bgImg) bgImg->SetColor(info->GetColor());
}

// ---------------------------------------------------------------- LevelUpAnim

void LevelUpAnim::Fields(engine::FieldVisitor& v) { v.Field("objContent", objContent); }

void LevelUpAnim::OnAnimationEvent(std::string_view event) {
    if (event == "OnAnimationDone") OnAnimationDone();
}

void LevelUpAnim::OnAnimationDone() { GetNode()->SetActive(false); }

// ---------------------------------------------------------------- HUDView

void HUDView::Fields(engine::FieldVisitor& v) {
    UIView::Fields(v);
    v.Field("objTutorial", objTutorial);
    v.Field("txtScore", txtScore);
    v.Field("txtBestScore", txtBestScore);
    v.Field("objProgress", objProgress);
    v.Field("objLevel", objLevel);
    v.Field("objQuest", objQuest);
    v.Field("animScore", animScore);
    v.Field("imgProgress", imgProgress);
    v.Field("txtCurrentLevel", txtCurrentLevel);
    v.Field("txtNextLevel", txtNextLevel);
    v.Field("objLevelUp", objLevelUp);
    v.Field("imageProgress", imageProgress);
    v.Field("imgNewEmoji", imgNewEmoji);
    v.Field("detalSmallID", detalSmallID);
    v.Field("txtBomb", txtBomb);
    v.Field("txtHeart", txtHeart);
    v.Field("btnDebug", btnDebug);
}

void HUDView::Awake() {
    UIView::Awake();
    views::Require(*this, "objTutorial", objTutorial);
    views::Require(*this, "txtScore", txtScore);
    views::Require(*this, "txtBestScore", txtBestScore);
    views::Require(*this, "animScore", animScore);
    views::Require(*this, "imgProgress", imgProgress);
    views::Require(*this, "txtCurrentLevel", txtCurrentLevel);
    views::Require(*this, "txtNextLevel", txtNextLevel);
    views::Require(*this, "imgNewEmoji", imgNewEmoji);
    views::Require(*this, "txtBomb", txtBomb);
    views::Require(*this, "txtHeart", txtHeart);
    views::RequireRef(*this, "imageProgress", !imageProgress.empty());

    // The table is keyed by name, so these strings must match the ones the buttons send.
    auto& h = views::Handlers(*this);
    h.RegisterHandler("OnSetting", [this] { OnSetting(); });
    h.RegisterHandler("OnReplay", [this] { OnReplay(); });
    h.RegisterHandler("ExitLevel", [this] { ExitLevel(); });
    h.RegisterHandler("OnBomb", [this] { OnBomb(); });
    h.RegisterHandler("OnCombine", [this] { OnCombine(); });
    h.RegisterHandler("OnDebug", [this] { OnDebug(); });
    // A HUD of a later level shows the debug button at once when debug mode is already armed.
    if (btnDebug) {
        GameManager* gm = GameManager::Instance();
        btnDebug->SetActive(gm && gm->IsDebugMode());
    }

    // All three groups start hidden; OnEndPlayingAnimShow switches on the one for the game mode.
    SetGroupActive(objProgress, false);
    SetGroupActive(objLevel, false);
    SetGroupActive(objQuest, false);
    SetLabel(txtScore, "0");
    if (imgProgress) imgProgress->SetFillAmount(0);
    ShowLevels();
    if (objLevelUp) objLevelUp->SetActive(false);
    OnSetProggressImage();
    ShowBestScore();
    // The best score is the localized text this view composes itself, so it has to be written
    // again when the language changes.
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Add(this, &HUDView::OnLanguageChanged);
}

void HUDView::OnDestroy() {
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Remove(this, &HUDView::OnLanguageChanged);
    UIView::OnDestroy();
}

void HUDView::OnLanguageChanged() { ShowBestScore(); }

void HUDView::Update() {
    // Read every frame, so a count changed anywhere in the save data shows up without a
    // notification.
    SetLabel(txtBomb, std::to_string(SaveDataClass::GetPowerBomb()));
    SetLabel(txtHeart, std::to_string(SaveDataClass::GetPowerHeart()));
}

void HUDView::SetLevel(Plumdrop::Level* l) { level = l; }

void HUDView::ShowDebugButton() {
    if (btnDebug) btnDebug->SetActive(true);
}

void HUDView::EnableHUD(bool isShow) {
    // A repeated hide must stop here: it would clear the list, find no active children left to
    // record, and the later show would bring nothing back.
    if (isShow == hudVisible_) return;
    hudVisible_ = isShow;
    if (!isShow) {
        hiddenByDebug_.clear();
        for (engine::Node* child : GetNode()->Children())
            if (child != btnDebug.Get() && child->ActiveSelf()) {
                hiddenByDebug_.emplace_back(child);
                child->SetActive(false);
            }
        return;
    }
    for (const auto& ref : hiddenByDebug_)
        if (engine::Node* n = ref.Get()) n->SetActive(true);
    hiddenByDebug_.clear();
}

void HUDView::OnDebug() {
    UIManager* ui = UIManager::Instance();
    if (!ui) return;
    // The view is handed over in a callback, so the HUD is held by Ref rather than by a bare
    // pointer.
    engine::Ref<HUDView> self(this);
    ui->PushView(DebugView::kPath, UILayer::FOREGROUND, [self](UIView* v) {
        if (auto* dv = dynamic_cast<DebugView*>(v)) dv->Init(self.Get());
    });
}
void HUDView::SetLevelBase(Base::Level* l) { level = l; }

void HUDView::ShowLevels() {
    SetLabel(txtCurrentLevel, std::to_string(currentLevel));
    SetLabel(txtNextLevel, std::to_string(currentLevel + 1));
}

void HUDView::ShowBestScore() {
    // Capitals until the first merge of this HUD, as the opening look of the label.
    SetLabel(txtBestScore, views::LocalizeWithNumber(scored_ ? "HUD_BEST" : "HUD_BEST_START", SaveDataClass::GetBestScore()));
}

// Sets the score without counting it as a merge: no animation, no best score update, and the best
// score label keeps its opening look. The level check still runs.
void HUDView::ShowScore(int s) {
    _score = s;
    SetLabel(txtScore, std::to_string(s));
    OnCheckNextLevel();
}

void HUDView::OnScore(int s) {
    // Set before ShowBestScore below, which picks its text by this flag.
    scored_ = true;
    _score = s;
    if (animScore) animScore->SetTrigger("score");
    SetLabel(txtScore, std::to_string(s));
    OnCheckNextLevel();
    // Saved before the label is written, so a new record shows at once.
    if (s > SaveDataClass::GetBestScore()) SaveDataClass::SetBestScore(s);
    ShowBestScore();
}

void HUDView::OnCheckNextLevel() {
    // Level 1 needs more than 110, level 2 more than 160, and each further level 50 more. The
    // score is not reset between levels, so the bar measures from zero: 120 at level 2 fills 0.75.
    const int threshold = currentLevel * 50 + 60;
    if (imgProgress) imgProgress->SetFillAmount(std::clamp(float(_score) / float(threshold), 0.0f, 1.0f));
    // One level per call; the next score change measures against the new threshold.
    if (_score > threshold) {
        ++currentLevel;
        ShowLevels();
    }
}

void HUDView::OnCheckProgressBar(int maxID) {
    // Moves the window only upwards. With detalSmallID 2 and smallerID 0, a maxID of 2 changes
    // nothing, while 5 moves the start to 3, so the third picture shows value 5.
    if (smallerID + detalSmallID < maxID) {
        smallerID = maxID - detalSmallID;
        // The first strip picture is used only for its emoji list; the sprite it returns is that
        // of maxID, not the one it displays.
        if (imgNewEmoji && !imageProgress.empty() && imageProgress[0])
            imgNewEmoji->SetSprite(imageProgress[0]->GetSprite(maxID));
    }
    OnSetProggressImage();
}

void HUDView::OnSetProggressImage() {
    // Picture i shows value smallerID + i, so the order of the list is the order on screen.
    for (size_t i = 0; i < imageProgress.size(); ++i)
        if (imageProgress[i]) imageProgress[i]->OnSetImage(int(i) + smallerID);
}

void HUDView::OnForceUpdateProgress(int maxLv) {
    // Unlike OnCheckProgressBar this can move the strip down as well, and it leaves the new-emoji
    // picture alone. A maxLv of 1 with detalSmallID 2 starts the strip at -1, which shows the
    // first entry.
    smallerID = maxLv - detalSmallID;
    OnSetProggressImage();
}

void HUDView::OnDisableTutorial() {
    if (objTutorial) objTutorial->SetActive(false);
}

void HUDView::OnEndPlayingAnimShow() {
    UIView::OnEndPlayingAnimShow();
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // Decided here rather than in Awake, so the group does not appear during the show animation.
    switch (gm->gameMode) {
        case GameManager::GameMode::QUEST: SetGroupActive(objQuest, true); break;
        case GameManager::GameMode::LEVEL: SetGroupActive(objLevel, true); break;
        case GameManager::GameMode::PROGRESS: SetGroupActive(objProgress, true); break;
    }
}

namespace {
// While the host brings a level in or takes it out (the fades around a new game or the way home),
// this HUD is either the one going or one not yet playing: a press on it would close it with
// nothing to follow, start a second scene change, or push a view under the next HUD.
bool HostChangingLevel() {
    const Game* game = Game::Instance();
    // Without a Game object nothing counts as changing, so the buttons stay usable.
    return game && !game->IsRunning();
}
}  // namespace

void HUDView::OnSetting() {
    if (HostChangingLevel()) return;
    Orvex::TrackingManager::SendEvent("UI_SHOW_SETTING");
    if (UIManager* ui = UIManager::Instance()) ui->PushView("UI/Views/SettingView", UILayer::FOREGROUND);
}

void HUDView::OnReplay() {
    if (HostChangingLevel()) return;
    OnClose();
    if (GameManager* gm = GameManager::Instance())
        if (auto* l = dynamic_cast<Plumdrop::Level*>(gm->GetCurrentGame())) l->OnClearData();
    Orvex::OfflineData::SetString("OFFLINE_LEVEL_SAVE", "");
    if (Game* game = Game::Instance()) game->ResetLevel(false);
}

void HUDView::ExitLevel() {
    if (!level || HostChangingLevel()) return;
    // Started on the game, not on this view, which is itself passed in as part of what the routine
    // works on.
    if (Game* game = Game::Instance()) game->StartRoutine(game->BackToHomeRoutine(this));
}

// Shared by both power buttons; the flag picks the count, the level call and the event name.
void HUDView::UsePower(bool bomb) {
    if (!level) return;
    if (auto* l = dynamic_cast<Plumdrop::Level*>(level.Get())) {
        const int count = bomb ? SaveDataClass::GetPowerBomb() : SaveDataClass::GetPowerHeart();
        // At least one power must be left. The count is only read here, not lowered, and the click
        // feedback follows only when the level was called.
        if (count >= 1) {
            if (bomb)
                l->OnBomb();
            else
                l->OnCombine();
            if (UIManager* ui = UIManager::Instance()) ui->OnClickButton();
        }
    }
    Orvex::TrackingManager::SendEvent(bomb ? "GAME_BOMB_USE" : "GAME_HEART_USE");
}

void HUDView::OnBomb() { UsePower(true); }
void HUDView::OnCombine() { UsePower(false); }
