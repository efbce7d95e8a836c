// The lose line, continuing after a loss, a new game, and the one-time prompts merges trigger.
#include "engine/core/World.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "services/TrackingManager.h"
#include "storage/OfflineData.h"
#include "ui/UIManager.h"

namespace Plumdrop {

namespace {
// Rest closer than this beyond the line loses; continuing clears a wider band so nothing left
// rests inside the losing one.
constexpr float kLoseMargin = 1.0f;
// For a lose line at z = -3, a block resting at z = -2.2 loses, and continuing removes blocks
// whose centre lies below z = -1.5.
constexpr float kContinueClearMargin = 1.5f;
}  // namespace

void Level::OnCheckLose(engine::Vec3 pos) {
    if (pos.z < LoseLineZ() + kLoseMargin) OnGoingToLose();
}

// Ends the game once. isWin means the game is over, here by a loss; while it is set further calls
// return at once, so several blocks resting beyond the line push one end view and send one event.
void Level::OnGoingToLose() {
    if (isWin) return;
    isWin = true;
    if (UIManager* ui = UIManager::Instance()) {
        // The callback holds a Ref and tests it, because the level may be gone by the time the
        // view is ready.
        engine::Ref<Level> self(this);
        ui->PushView("UI/Views/WinView", UILayer::FOREGROUND, [self](UIView* view) {
            if (Level* l = self.Get()) l->OnWinViewShow(view);
        });
    }
    Orvex::TrackingManager::SendEvent("UI_SHOW_WIN");
}

void Level::OnWinViewShow(UIView* view) {
    auto* end = dynamic_cast<LevelEndView*>(view);
    if (!end) return;
    end->SetLevel(this);
    end->OnSetScore(_score);
}

void Level::OnContinuePlay() {
    // Cleared first, because OnSaveCurrentStatus at the end refuses to save while isWin is set.
    isWin = false;
    const float limit = LoseLineZ() + kContinueClearMargin;
    // The index advances only when nothing was erased, since an erase moves the next block into
    // the same slot.
    for (size_t i = 0; i < blockList.size();) {
        Block* b = blockList[i].Get();
        if (!b) {
            blockList.erase(blockList.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (b != activeBlock.Get() && b->GetCenterPosition().z < limit) {
            b->Delete();
            blockList.erase(blockList.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
    OnSaveCurrentStatus();
}

void Level::OnRestartGame() {
    ClearForRestart();
    OnLoadLastStatus();
}

void Level::OnRestartGameWithBoard(int lid) {
    ClearForRestart();
    blockList.clear();
    if (restore_ && !restore_->done) StopRoutine(restore_);
    restore_ = StartRoutine(LoadLevelDataOffline(lid));
}

void Level::ClearForRestart() {
    auto& time = GetWorld().GetTime();
    time.timeScale = 0;
    while (!blockList.empty()) {
        if (Block* b = blockList.front().Get()) b->Delete();
        blockList.erase(blockList.begin());
    }
    if (Block* b = activeBlock.Get()) {
        GetWorld().Destroy(b->GetNode());
        activeBlock.Reset();
    }
    // Set directly instead of through SetState. A wait that was already running keeps its elapsed
    // time.
    if (state != State::WAIT) {
        state = State::WAIT;
        waitTimer = 0;
    }
    isAimPressing = false;
    // Must come before the new board is loaded, because LoadLevelDataOffline prefers a stored
    // board to a packaged one.
    OnClearData();
    isWin = false;
    time.timeScale = 1;
}

// Takes at most one step per call: the ATT prompt, else the rating prompt, else the ads setup.
// Each prompt's flag is set and stored before the prompt opens, so later merges pass it by.
void Level::OnCheckPermission() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (maxLevel >= gm->attMinLevel && !hasShowATT) {
        hasShowATT = true;
        Orvex::OfflineData::SetBool(HAS_SHOW_ATT, true);
        gm->OnShowAtt();
        return;
    }
    if (maxLevel >= gm->RatingMinLevel && !hasShowRatingGame) {
        hasShowRatingGame = true;
        Orvex::OfflineData::SetBool(HAS_SHOW_RATE, true);
        if (UIManager* ui = UIManager::Instance()) ui->PushView("UI/Views/RateView", UILayer::OVERLAY);
        return;
    }
    gm->SetupAds();
}

bool Level::isWaitingATT() const {
    const GameManager* gm = GameManager::Instance();
    const int attMin = gm ? gm->attMinLevel : 2;
    // The comparison includes attMin itself: with the fallback of 2, a board whose best level is 2
    // still counts as waiting until the prompt has been shown.
    return maxLevel <= attMin && !hasShowATT;
}

}  // namespace Plumdrop
