/*
 * Plays the game through queued pointer events, at most one step of a launch per frame.
 * BeforeFrame first lets Observe update the statistics, then gives AnswerViews the frame if
 * something covers the board, and only then advances the press, drag and release cycle held in
 * phase_, which Launch starts. Wait and Stop end a run that makes no progress: waitFrames_ is
 * shared by all the waits and goes back to zero only on a tap or an accepted launch.
 */
#include "boot/Bot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>

#include "boot/UiQuery.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "services/ads/AdView.h"
#include "ui/BtnRV.h"
#include "ui/NewEmojiView.h"
#include "ui/UIManager.h"
#include "ui/WinView.h"

namespace boot {

namespace {
constexpr int kPointerId = 7;

// What the bot presses on each view: it skips offers, closes prompts and plays on after a loss.
struct Answer {
    std::string_view view;
    const char* button;
};
// Matched against the view's node name. WinView is absent because its button depends on the
// advert; a view found in neither place gets the back key.
constexpr Answer kAnswers[] = {
    {"NewEmojiView", "BtnNext"}, {"RateView", "BtnClose"}, {"ATTView", "BtnOk"},
    {"UpdateView", "BtnClose"},  {"HomeView", "BtnPlay"},
};

// The end of the stack is the top. References whose view is gone are passed over, so the result is
// the topmost live view, or null.
UIView* TopView(UIManager* ui, UILayer layer) {
    const auto& stack = ui->Views(layer);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (UIView* v = it->Get()) return v;
    return nullptr;
}
}  // namespace

constexpr int kMaxHesitationFrames = 90;   // a slow player's extra second and a half before pressing
constexpr float kMaxAimNoise = 1.5f;       // board units of aim error (one deviation) at skill 0
constexpr float kMaxMissedMatches = 0.6f;  // share of equal blocks overlooked at skill 0
constexpr int kMaxDragFrames = 8;

// A negative launch count becomes 0. The finite test comes before the clamp because clamp would
// let a NaN through.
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
    // The set bits of the gain count the merges since the last call: from 20 to 32 the gain is 12
    // = 8 + 4, so two. This holds while the merges between two calls have different values.
    // lastScore_ starts at -1, so the first reading only sets the baseline.
    const int score = level->GetScore();
    // Each merge adds 2^value; a board restore or new game moves the score without merging.
    if (lastScore_ >= 0 && score > lastScore_) merges_ += std::popcount(unsigned(score - lastScore_));
    lastScore_ = score;
    score_ = score;
    maxValue_ = std::max(maxValue_, level->GetMaxLevel());
    for (const auto& ref : level->GetBlocks())
        if (const Plumdrop::Block* b = ref.Get()) maxValue_ = std::max(maxValue_, b->GetValue());
    // IsWin is counted as a loss here. The order of the conditions matters: ++losses_ runs only on
    // the frame where IsWin turns true, so a loss that stays on screen counts once.
    if (level->IsWin() && !wasLost_ && ++losses_ == 1) launchesAtFirstLoss_ = launches_;
    UIManager* ui = UIManager::Instance();
    const bool offerUp = ui && ui->GetActiveView<NewEmojiView>(UILayer::FOREGROUND);
    if (offerUp && !offerUp_) ++offers_;
    offerUp_ = offerUp;
    wasLost_ = level->IsWin();
}

void Bot::Stop(const std::string& reason, bool failed) {
    done_ = true;
    failed_ = failed;
    stopReason_ = reason;
    if (failed) engine::log::Error("[Bot]", "gave up: " + reason);
}

// Different reasons in a row add up to one count, and the last one is reported. The text must read
// on into "for 3600 frames".
void Bot::Wait(const char* what) {
    if (++waitFrames_ > kMaxWaitFrames)
        Stop(std::string(what) + " for " + std::to_string(kMaxWaitFrames) + " frames", true);
}

// Press and release go in together at the button's centre. On false nothing was queued and
// waitFrames_ is unchanged, so the caller has to call Wait itself.
bool Bot::TapButton(engine::World& world, const char* view, const char* button) {
    auto b = FindButton(world, view, button);
    if (!b || !b->takesInput) return false;
    engine::Input& input = world.GetInput();
    input.QueuePointerDown(kPointerId, b->Centre());
    input.QueuePointerUp(kPointerId, b->Centre());
    taps_[std::string(view)] = taps_.value(std::string(view), 0) + 1;
    waitFrames_ = 0;
    return true;
}

// An advert comes before an overlay, and an overlay before the foreground view. True means the
// frame is used up, even if nothing could be tapped.
bool Bot::AnswerViews(engine::World& world) {
    UIManager* ui = UIManager::Instance();
    auto* services = Orvex::GameApplication::Instance();
    Orvex::AdView* ad = services ? services->CurrentAdvert() : nullptr;
    UIView* overlay = ui ? TopView(ui, UILayer::OVERLAY) : nullptr;
    UIView* top = ui ? TopView(ui, UILayer::FOREGROUND) : nullptr;
    const bool hudOnly = top && top->GetNode()->Name() == "HUDView";
    if (!ad && !overlay && (hudOnly || !top)) {
        // With nothing over the board, phase_ is kept while the manager is not ready, so a drag
        // under way resumes afterwards.
        if (ui && !ui->IsReady()) {
            Wait("waiting for the view manager");
            return true;
        }
        return false;
    }
    // A covered board drops the launch cycle under way without counting it; the next uncovered
    // frame starts from Idle.
    phase_ = Phase::Idle;
    if (ad) {
        // A rewarded video is watched to its end, as the reward needs.
        if (ad->rewarded && !ad->Earned()) return Wait("waiting for the advert"), true;
        if (!TapButton(world, ad->GetNode()->Name().c_str(), "BtnClose")) Wait("waiting for the advert's close button");
        return true;
    }
    if (ui && !ui->IsReady()) return Wait("waiting for the view manager"), true;
    UIView* view = overlay ? overlay : top;
    const std::string& name = view->GetNode()->Name();
    const char* button = nullptr;
    if (auto* end = dynamic_cast<WinView*>(view))
        // Without a rewarded advert to watch, a new game.
        button = end->btnRV && end->btnRV->IsRVReady() ? "BtnContinue" : "BtnNewGame";
    for (const Answer& a : kAnswers)
        if (a.view == name) button = a.button;
    // The back key goes out once every 60 waited frames, not on each one. It does not reset the
    // count, so a view that ignores it still runs into the limit.
    if (!button) {
        // A view the bot does not know: the back key, which views that can close that way answer.
        if (waitFrames_ % 60 == 0) world.GetInput().QueueBackKey();
        Wait(("waiting for " + name + " to close").c_str());
        return true;
    }
    // A continue counts only when its tap was queued. The string_view makes this a comparison of
    // text instead of pointers.
    if (!TapButton(world, name.c_str(), button)) Wait(("waiting for " + name + "'s " + button).c_str());
    else if (std::string_view(button) == "BtnContinue") ++continues_;
    return true;
}

void Bot::BeforeFrame(engine::World& world) {
    if (done_) return;
    Observe(world);
    Plumdrop::Level* level = Plumdrop::Level::FromHost();
    if (AnswerViews(world)) return;
    if (!level) return Wait("waiting for a board");
    if (phase_ == Phase::Idle) {
        if (!level->CanLaunch()) return Wait("waiting for the board to aim");
        // Tested after CanLaunch, so the run ends once the board can aim again, not right after
        // the last release.
        if (launches_ >= target_) return Stop("launches made", false);
        // Drawn once per active block, so a refused press does not bring a second wait. At skill
        // 0.5 a draw of 0.8 gives int(0.8 * 0.5 * 90) = 36 frames. At skill 1 nothing is drawn.
        if (skill_ < 1.0f && level->GetActiveBlock() != hesitatedFor_) {
            hesitatedFor_ = level->GetActiveBlock();
            hesitation_ = int(random_.Value() * (1.0f - skill_) * kMaxHesitationFrames);
        }
        if (hesitation_ > 0) {
            --hesitation_;
            return;
        }
        Launch(world);
        return;
    }
    engine::Input& input = world.GetInput();
    switch (phase_) {
        case Phase::Idle: break;
        case Phase::Pressed: {
            // A finger takes a few frames to get there; the aim follows the pointer's latest x.
            const bool there = ++dragStep_ >= dragSteps_;
            const float x = there ? dragX_ : pressX_ + (dragX_ - pressX_) * float(dragStep_) / float(dragSteps_);
            input.QueuePointerMove(kPointerId, {x, pressY_});
            if (there) phase_ = Phase::Dragged;
            return;
        }
        // The release has a frame of its own, after the move to the final x.
        case Phase::Dragged:
            input.QueuePointerUp(kPointerId, {dragX_, pressY_});
            phase_ = Phase::Released;
            return;
        case Phase::Released:
            phase_ = Phase::Idle;
            // Checked one frame after the release was queued: a new active block, or a board that
            // cannot launch, means the press was accepted. Otherwise the cycle starts over from
            // Idle with a fresh aim, until too many refusals in a row.
            if (level->GetActiveBlock() != aimedBlock_ || !level->CanLaunch()) {
                ++launches_;
                refusedPresses_ = 0;
                waitFrames_ = 0;
                return;
            }
            if (++refusedPresses_ > kMaxRefusedPresses) Stop("presses do not reach the board", true);
            return;
    }
}

// Relies on BeforeFrame having just found a level that can launch. Chooses a board x, turns it
// into a pointer x and queues only the press; the later phases do the rest.
void Bot::Launch(engine::World& world) {
    Plumdrop::Level* level = Plumdrop::Level::FromHost();
    engine::Input& input = world.GetInput();
    const engine::Vec2 screen = input.ScreenSize();
    Plumdrop::Block* active = level->GetActiveBlock();
    const engine::Vec3 from = active->GetCenterPosition();
    // Nearest free block of the same value, else anywhere the aim can reach.
    float best = std::numeric_limits<float>::infinity();
    bool found = false;
    for (const auto& ref : level->GetBlocks()) {
        const Plumdrop::Block* b = ref.Get();
        if (!b || b == active || !b->IsFree() || b->GetValue() != active->GetValue()) continue;
        const engine::Vec3 c = b->GetCenterPosition();
        // Squared distance on the board's plane is enough for comparing, so no root is taken.
        const float d = (c.x - from.x) * (c.x - from.x) + (c.z - from.z) * (c.z - from.z);
        if (std::isfinite(d) && d < best) {
            best = d;
            targetX_ = c.x;
            found = true;
        }
    }
    // The two limits may be in either order, while clamp needs the lower one first.
    const float lo = std::min(level->blockMinX, level->blockMaxX);
    const float hi = std::max(level->blockMinX, level->blockMaxX);
    // At skill 0.5 the equal block is missed in 0.5 * 0.6 = 30% of the launches that have one; the
    // aim is then random.
    if (found && skill_ < 1.0f && random_.Value() < (1.0f - skill_) * kMaxMissedMatches) found = false;
    if (found) ++aimedAtEqual_;
    else targetX_ = random_.Range(lo, hi);
    if (skill_ < 1.0f) targetX_ += Gaussian() * (1.0f - skill_) * kMaxAimNoise;
    // Clamped after the noise, which can push the aim past the board's edge.
    targetX_ = std::clamp(targetX_, lo, hi);
    const float startX = level->blockStartPoint ? level->blockStartPoint->Position().x : from.x;
    const float width = screen.x > 0 ? screen.x : 1.0f;
    pressX_ = width * 0.5f;
    pressY_ = screen.y * 0.75f;  // below the board's middle, clear of the HUD
    // Inverse of the level's aim: x = startX + (p - pressX) / width * DRAG_SENSITIVITY.
    dragX_ = pressX_ + (targetX_ - startX) / Plumdrop::Level::DRAG_SENSITIVITY * width;
    // Keeps the pointer on the screen. With a width of 1080, a target half a DRAG_SENSITIVITY
    // right of startX gives 540 + 540 = 1080, cut to 1079.
    dragX_ = std::clamp(dragX_, 0.0f, std::max(0.0f, width - 1));
    aimedBlock_ = active;
    dragStep_ = 0;
    // At skill 0.5 this gives 1 to 4 frames, at skill 1 a single move.
    dragSteps_ = skill_ < 1.0f ? 1 + int(random_.Value() * (1.0f - skill_) * kMaxDragFrames) : 1;
    input.QueuePointerDown(kPointerId, {pressX_, pressY_});
    phase_ = Phase::Pressed;
}

// Rounding to three decimals hides float noise: a skill of 0.7f would otherwise print as
// 0.699999988. launchesAtFirstLoss stays -1 when nothing was lost.
nlohmann::json Bot::Summary() const {
    return {{"launches", launches_},     {"merges", merges_},
            {"maxValue", maxValue_},     {"score", score_},
            {"losses", losses_},         {"continues", continues_},
            {"launchesAtFirstLoss", launchesAtFirstLoss_}, {"offers", offers_},
            {"skill", std::round(skill_ * 1000.0) / 1000.0},
            {"seconds", std::round(seconds_ * 1000.0) / 1000.0},
            {"aimedAtEqual", aimedAtEqual_}, {"refusedPresses", refusedPresses_},
            {"taps", taps_},             {"done", done_},
            {"failed", failed_},         {"stop", stopReason_}};
}

}  // namespace boot
