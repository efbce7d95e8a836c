/*
 * Shows the result of a finished game and turns the player's choice into a continued or restarted
 * level. Awake draws the phrase and hooks up language changes and the buttons; Update then keeps
 * both score labels in step with the level. Continue and replay first settle what happens to the
 * level, then call OnClose, which lets one pop through until the view is enabled again.
 */
#include "ui/WinView.h"

#include "game/EventListener.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Label.h"
#include "engine/ui/Image.h"
#include "gameplay/CameraBlock.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "services/TrackingManager.h"
#include "storage/OfflineData.h"
#include "storage/SaveDataClass.h"
#include "ui/BtnRV.h"
#include "ui/RegisterViewComponents.h"

namespace {
void ShowDisplayBlock(bool show) {
    if (CameraBlock* cb = CameraBlock::Instance()) cb->OnHideBlock(show);
}
void RestartOnEmptyBoard(Plumdrop::Level* level) {
    Orvex::OfflineData::SetString("OFFLINE_LEVEL_SAVE", "");
    if (level) level->OnRestartGame();
}
}  // namespace

void WinView::Fields(engine::FieldVisitor& v) {
    v.Field("imgEmoji", imgEmoji);
    UIView::Fields(v);
    v.Field("txtScore", txtScore);
    v.Field("txtTitle", txtTitle);
    v.Field("txtBest", txtBest);
    v.Field("btnRV", btnRV);
}

void WinView::Awake() {
    UIView::Awake();
    views::Require(*this, "txtScore", txtScore);
    views::Require(*this, "txtTitle", txtTitle);
    views::Require(*this, "txtBest", txtBest);
    views::Require(*this, "btnRV", btnRV);
    views::Handlers(*this).RegisterHandler("OnReplay", [this] { OnReplay(); });

    // Drawn before the first OnLanguageChanged and then kept, so a language switch translates the
    // same phrase: a draw of 7 uses ENDING_PHRASE_7 each time.
    phrase_ = DrawPhrase(engine::Random::Global());
    OnLanguageChanged();
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Add(this, &WinView::OnLanguageChanged);
    if (btnRV) btnRV->clickCallback = [this] { OnContinuePlay(); };
    if (CameraBlock* cb = CameraBlock::Instance()) {
        cb->OnHideBlock(true);
        cb->OnSetValue(2);
    }
    // One camera draws the board, so the display block's emoji is shown as a sprite here.
    if (imgEmoji) imgEmoji->SetSprite(views::EmojiSprite(2));
}

void WinView::OnDestroy() {
    // Undoes the Add in Awake with the same object and method, so the hub keeps no handler for a
    // destroyed view.
    if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Remove(this, &WinView::OnLanguageChanged);
    UIView::OnDestroy();
}

void WinView::OnLanguageChanged() {
    if (txtTitle) txtTitle->SetText(views::Localize("ENDING_PHRASE_" + std::to_string(phrase_)));
    if (txtBest) txtBest->SetText(views::LocalizeWithNumber("END_BEST", SaveDataClass::GetBestScore()));
}

void WinView::OnEnable() {
    isClickClose = false;
    // Presses wait for the end of the show animation.
    if (btnRV) btnRV->canClick = false;
}

void WinView::OnEndPlayingAnimShow() {
    UIView::OnEndPlayingAnimShow();
    if (btnRV) btnRV->canClick = true;
    views::PlaySfx(SFX_GAMEOVER);
}

void WinView::OnSetScore(int score) {
    shownScore_ = score;
    if (txtScore) txtScore->SetText(std::to_string(score));
}

// The board keeps playing under the view: blocks still moving when the game was lost may merge and
// add to the score and the best, and the view must not show a score the HUD behind it has left.
void WinView::Update() {
    UIView::Update();
    Plumdrop::Level* l = _level.Get();
    if (!l) return;
    if (l->GetScore() != shownScore_) OnSetScore(l->GetScore());
    const long long best = SaveDataClass::GetBestScore();
    // The text is rebuilt only on a change: with 900 shown and a best of 950, the label is set
    // once and later frames skip it.
    if (best != shownBest_) {
        shownBest_ = best;
        if (txtBest) txtBest->SetText(views::LocalizeWithNumber("END_BEST", best));
    }
}

void WinView::OnContinuePlay() {
    ShowDisplayBlock(false);
    Orvex::TrackingManager::SendEvent("GAME_END_CONTINUE");
    // Without a level there is nothing to continue, so the host's level, if there is one, is
    // restarted instead.
    if (Plumdrop::Level* l = _level.Get())
        l->OnContinuePlay();
    else
        RestartOnEmptyBoard(Plumdrop::Level::FromHost());
    OnClose();
}

void WinView::OnReplay() {
    ShowDisplayBlock(false);
    Orvex::TrackingManager::SendEvent("GAME_END_NEWGAME");
    // Captured by value so the callback does not depend on this view, which OnClose below asks the
    // manager to pop. The level is looked up only when the callback runs, and a null one skips the
    // restart.
    engine::Ref<Plumdrop::Level> level = _level;
    if (auto* services = Orvex::GameApplication::Instance())
        services->ShowInterstitial([level] { RestartOnEmptyBoard(level.Get()); });
    else
        RestartOnEmptyBoard(level.Get());
    OnClose();
}

void WinView::OnClose() {
    ShowDisplayBlock(false);
    // The base OnClose pops whatever is on top of the layer, so a second call could remove a
    // different view.
    if (isClickClose) return;
    isClickClose = true;
    UIView::OnClose();
}
void WinView::SetLevel(Plumdrop::Level* level) { _level = level; }
