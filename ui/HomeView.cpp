/*
 * Registers four named button handlers and turns the first press into one level load. The mode
 * handlers write GameManager::gameMode and then share PlayGame, which runs the load as a routine
 * on Game.
 */
#include "ui/HomeView.h"

#include "engine/ui/HandlerTable.h"
#include "game/Game.h"
#include "game/GameManager.h"
#include "ui/RegisterViewComponents.h"

namespace {
void SetMode(GameManager::GameMode mode) {
    if (GameManager* gm = GameManager::Instance()) gm->gameMode = mode;
}
}  // namespace

void HomeView::Awake() {
    UIView::Awake();
    auto& h = views::Handlers(*this);
    h.RegisterHandler("PlayGame", [this] { PlayGame(); });
    h.RegisterHandler("PlayGameQuest", [this] { PlayGameQuest(); });
    h.RegisterHandler("PlayGameProgress", [this] { PlayGameProgress(); });
    h.RegisterHandler("PlayGameLevel", [this] { PlayGameLevel(); });
}

void HomeView::PlayGame() {
    if (playPressed_) return;
    // Runs on the host: this view is closed by the routine.
    if (Game* game = Game::Instance()) {
        // Set only once a Game is found, so a press made without one leaves the buttons working.
        playPressed_ = true;
        game->StartRoutine(game->LoadLevelRoutine(Game::kLevelScene, false, true, this));
    }
}

void HomeView::PlayGameQuest() {
    // Tested here as well as in PlayGame, because a later press would otherwise change the mode of
    // the level already loading.
    if (playPressed_) return;
    SetMode(GameManager::GameMode::QUEST);
    PlayGame();
}

void HomeView::PlayGameProgress() {
    if (playPressed_) return;
    SetMode(GameManager::GameMode::PROGRESS);
    PlayGame();
}

void HomeView::PlayGameLevel() {
    if (playPressed_) return;
    SetMode(GameManager::GameMode::LEVEL);
    PlayGame();
}
