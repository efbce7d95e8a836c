// A scripted player for headless runs: aims each block at an equal free block (or at a seeded random
// x), through the same pointer events a finger would make, and answers every view that covers the
// board by tapping its buttons (offers skipped, losses continued, prompts closed). Every wait has a
// limit: a game that stops answering ends the run as a failure instead of hanging it. Its skill, from
// 0 to 1, is how often it spots the equal block, how well it aims and how quickly it acts; at 1 it
// always finds it, aims exactly and never waits.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Random.h"

namespace engine {
class World;
}

namespace boot {

class Bot {
public:
    // Frames the bot waits for the game to let it act before it gives up (a minute at 60 Hz).
    static constexpr int kMaxWaitFrames = 60 * 60;
    // Presses in a row that the board refuses before the bot gives up.
    static constexpr int kMaxRefusedPresses = 30;

    // The bot draws from its own source, seeded from `seed`, so the game's own draws are the same
    // whether the bot or a replay of its recorded input plays.
    explicit Bot(int launches, uint64_t seed = 1, float skill = 1.0f);

    // Roughly how a casual player plays: misses some matches, aims a little off, takes its time.
    static constexpr float kCasualSkill = 0.5f;

    // Call once before each World::RunFrame.
    void BeforeFrame(engine::World& world);
    // The launches are made and the level is aiming again, or the bot gave up (Failed()).
    bool Done() const { return done_; }
    // The bot gave up waiting; the reason is in the summary's "stop" and in the log.
    bool Failed() const { return failed_; }
    // {"launches":..,"merges":..,"maxValue":..,"score":..,"losses":..,"taps":..,"seconds":..,...}
    nlohmann::json Summary() const;

    int Launches() const { return launches_; }
    int Merges() const { return merges_; }
    int Losses() const { return losses_; }
    // Taps on view buttons, by view.
    const nlohmann::json& Taps() const { return taps_; }

private:
    enum class Phase { Idle, Pressed, Dragged, Released };

    void Observe(engine::World& world);
    // True when a view or an advert covers the board; taps its answer when it takes input.
    bool AnswerViews(engine::World& world);
    bool TapButton(engine::World& world, const char* view, const char* button);
    void Launch(engine::World& world);
    // One more frame without acting; past the limit the bot gives up.
    void Wait(const char* what);
    void Stop(const std::string& reason, bool failed);
    // A normally distributed draw from the bot's own source.
    float Gaussian();

    int target_;
    engine::Random random_;
    float skill_ = 1.0f;
    const void* hesitatedFor_ = nullptr;  // the block the current wait is for
    int hesitation_ = 0;                  // frames left before pressing
    int dragSteps_ = 1;                   // frames the finger takes to reach the aim
    int dragStep_ = 0;
    Phase phase_ = Phase::Idle;
    const void* aimedBlock_ = nullptr;  // identity only, never dereferenced
    float pressX_ = 0, dragX_ = 0, pressY_ = 0;
    float targetX_ = 0;
    int launches_ = 0;
    int merges_ = 0;
    int aimedAtEqual_ = 0;
    int maxValue_ = 0;
    int score_ = 0;
    int lastScore_ = -1;
    int losses_ = 0;
    bool wasLost_ = false;
    int launchesAtFirstLoss_ = -1;
    int continues_ = 0;
    int offers_ = 0;
    bool offerUp_ = false;
    int refusedPresses_ = 0;
    int waitFrames_ = 0;
    double seconds_ = 0;
    nlohmann::json taps_ = nlohmann::json::object();
    bool done_ = false;
    bool failed_ = false;
    std::string stopReason_;
};

}  // namespace boot
