#include "boot/Bot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "gameplay/Level.h"
#include "ui/ConsentView.h"
#include "ui/NewEmojiView.h"
#include "ui/RateView.h"
#include "ui/UIManager.h"
#include "ui/WinView.h"

namespace boot {

namespace {
constexpr int kPointerId = 7;
constexpr int kMaxRefusedPresses = 30;
constexpr int kMaxFramesWithoutLevel = 60 * 60;
constexpr int kMaxFramesWithoutAim = 60 * 60;

// Closes a view the way its close button would, once the view stack is idle.
// Asks the view stacks, not the whole world: this runs every frame.
template <class V>
V* FindView(UIManager* ui) {
    if (!ui) return nullptr;
    if (V* v = ui->GetActiveView<V>(UILayer::FOREGROUND)) return v;
    return ui->GetActiveView<V>(UILayer::OVERLAY);
}

template <class V>
bool DismissViews(engine::World&, UIManager* ui) {
    V* view = FindView<V>(ui);
    if (!view) return false;
    if (ui->IsReady()) view->OnClose();
    return true;
}
}  // namespace

constexpr int kMaxHesitationFrames = 90;  // a slow player's extra second and a half before pressing
constexpr float kMaxAimNoise = 1.5f;      // board units of aim error (one deviation) at skill 0
constexpr float kMaxMissedMatches = 0.6f; // share of equal blocks overlooked at skill 0
constexpr int kMaxDragFrames = 8;

Bot::Bot(int launches, uint64_t seed, float skill)
    : target_(std::max(0, launches)),
      random_(seed ^ 0xB07B07B07B07B07BULL),
      skill_(std::isfinite(skill) ? std::clamp(skill, 0.0f, 1.0f) : 1.0f) {}

float Bot::Gaussian() {
    // Box-Muller; 1 - Value() keeps the logarithm's argument above 0.
    const float u = 1.0f - random_.Value(), v = random_.Value();
    return std::sqrt(-2.0f * std::log(u)) * std::cos(6.2831853f * v);
}

void Bot::Observe(engine::World& world) {
    seconds_ = world.GetTime().time;
    Plumdrop::Level* level = Plumdrop::Level::FromHost();
    if (!level) return;
    const int score = level->GetScore();
    // Each merge adds 2^value; a board restore or new game moves the score without merging.
    if (lastScore_ >= 0 && score > lastScore_) merges_ += std::popcount(unsigned(score - lastScore_));
    lastScore_ = score;
    score_ = score;
    maxValue_ = std::max(maxValue_, level->GetMaxLevel());
    const bool offerUp = FindView<NewEmojiView>(UIManager::Instance()) != nullptr;
    if (offerUp && !offerUp_) ++offers_;
    offerUp_ = offerUp;
    for (const auto& ref : level->GetBlocks())
        if (const Plumdrop::Block* b = ref.Get()) maxValue_ = std::max(maxValue_, b->GetValue());
}

void Bot::BeforeFrame(engine::World& world) {
    if (done_) return;
    Observe(world);
    Plumdrop::Level* level = Plumdrop::Level::FromHost();
    if (!level) {
        if (++framesWithoutLevel_ > kMaxFramesWithoutLevel) {
            done_ = true;
            stopReason_ = "no level";
        }
        return;
    }
    framesWithoutLevel_ = 0;
    UIManager* ui = UIManager::Instance();

    if (level->IsWin()) {
        if (!waitingForContinue_ && ++losses_ == 1) launchesAtFirstLoss_ = launches_;
        waitingForContinue_ = true;
        phase_ = Phase::Idle;
        if (ui && !ui->IsReady()) return;  // let the end view finish arriving first
        level->OnContinuePlay();
        if (WinView* v = FindView<WinView>(ui)) ui->PopView(v);
        return;
    }
    if (waitingForContinue_) {
        if (FindView<WinView>(ui) || (ui && !ui->IsReady())) return;
        waitingForContinue_ = false;
        if (!level->IsWin()) ++continues_;
    }
    // Offers and prompts cover the board; a player closes them.
    if (DismissViews<NewEmojiView>(world, ui) || DismissViews<RateView>(world, ui) ||
        DismissViews<ConsentView>(world, ui)) {
        phase_ = Phase::Idle;
        return;
    }

    engine::Input& input = world.GetInput();
    const engine::Vec2 screen = input.ScreenSize();
    switch (phase_) {
        case Phase::Idle: {
            if (!level->CanLaunch()) {
                if (++releasedFrames_ > kMaxFramesWithoutAim) {
                    done_ = true;
                    stopReason_ = "the level stopped aiming";
                }
                return;
            }
            releasedFrames_ = 0;
            if (launches_ >= target_) {
                done_ = true;
                stopReason_ = "launches made";
                return;
            }
            Plumdrop::Block* active = level->GetActiveBlock();
            if (skill_ < 1.0f && active != hesitatedFor_) {
                hesitatedFor_ = active;
                hesitation_ = int(random_.Value() * (1.0f - skill_) * kMaxHesitationFrames);
            }
            if (hesitation_ > 0) {
                --hesitation_;
                return;
            }
            const engine::Vec3 from = active->GetCenterPosition();
            // Nearest free block of the same value, else anywhere the aim can reach.
            float best = std::numeric_limits<float>::infinity();
            bool found = false;
            for (const auto& ref : level->GetBlocks()) {
                const Plumdrop::Block* b = ref.Get();
                if (!b || b == active || !b->IsFree() || b->GetValue() != active->GetValue()) continue;
                const engine::Vec3 c = b->GetCenterPosition();
                const float d = (c.x - from.x) * (c.x - from.x) + (c.z - from.z) * (c.z - from.z);
                if (std::isfinite(d) && d < best) {
                    best = d;
                    targetX_ = c.x;
                    found = true;
                }
            }
            const float lo = std::min(level->blockMinX, level->blockMaxX);
            const float hi = std::max(level->blockMinX, level->blockMaxX);
            if (found && skill_ < 1.0f && random_.Value() < (1.0f - skill_) * kMaxMissedMatches) found = false;
            if (found) ++aimedAtEqual_;
            else targetX_ = random_.Range(lo, hi);
            if (skill_ < 1.0f) targetX_ += Gaussian() * (1.0f - skill_) * kMaxAimNoise;
            targetX_ = std::clamp(targetX_, lo, hi);
            const float startX = level->blockStartPoint ? level->blockStartPoint->Position().x : from.x;
            const float width = screen.x > 0 ? screen.x : 1.0f;
            pressX_ = width * 0.5f;
            pressY_ = screen.y * 0.75f;  // below the board's middle, clear of the HUD
            // Inverse of the level's aim: x = startX + (p - pressX) / width * DRAG_SENSITIVITY.
            dragX_ = pressX_ + (targetX_ - startX) / Plumdrop::Level::DRAG_SENSITIVITY * width;
            dragX_ = std::clamp(dragX_, 0.0f, std::max(0.0f, width - 1));
            aimedBlock_ = active;
            dragStep_ = 0;
            dragSteps_ = skill_ < 1.0f ? 1 + int(random_.Value() * (1.0f - skill_) * kMaxDragFrames) : 1;
            input.QueuePointerDown(kPointerId, {pressX_, pressY_});
            phase_ = Phase::Pressed;
            return;
        }
        case Phase::Pressed: {
            // A finger takes a few frames to get there; the aim follows the pointer's latest x.
            const bool there = ++dragStep_ >= dragSteps_;
            const float x = there ? dragX_ : pressX_ + (dragX_ - pressX_) * float(dragStep_) / float(dragSteps_);
            input.QueuePointerMove(kPointerId, {x, pressY_});
            if (there) phase_ = Phase::Dragged;
            return;
        }
        case Phase::Dragged:
            input.QueuePointerUp(kPointerId, {dragX_, pressY_});
            phase_ = Phase::Released;
            return;
        case Phase::Released:
            phase_ = Phase::Idle;
            if (level->GetActiveBlock() != aimedBlock_ || !level->CanLaunch()) {
                ++launches_;
                return;
            }
            if (++refusedPresses_ > kMaxRefusedPresses) {
                done_ = true;
                stopReason_ = "presses do not reach the level";
                engine::log::Warning("[Bot]", stopReason_);
            }
            return;
    }
}

nlohmann::json Bot::Summary() const {
    return {{"launches", launches_},     {"merges", merges_},
            {"maxValue", maxValue_},     {"score", score_},
            {"losses", losses_},         {"continues", continues_},
            {"launchesAtFirstLoss", launchesAtFirstLoss_}, {"offers", offers_},
            {"skill", std::round(skill_ * 1000.0) / 1000.0},         {"seconds", std::round(seconds_ * 1000.0) / 1000.0},
            {"aimedAtEqual", aimedAtEqual_}, {"refusedPresses", refusedPresses_},
            {"done", done_},             {"stop", stopReason_}};
}

}  // namespace boot
