// Chooses the render quality from measured frame times: one step down (shadows, then multisampling)
// while frames miss their budget, one step up when there is room for the step. What a step costs is
// remembered, so the quality does not swing back and forth; a remembered cost is forgotten after a
// while, since a board's load changes. Pure bookkeeping: the scene renderer applies the levels.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace engine {

struct RenderQualityLevel {
    int shadowMapSize = 0;  // 0: no shadows
    int msaaSamples = 0;    // 0: no multisampling
    bool operator==(const RenderQualityLevel&) const = default;
};

class RenderQuality {
public:
    // `levels` from the best to the cheapest; `budget` seconds a frame (1/60 by default).
    explicit RenderQuality(std::vector<RenderQualityLevel> levels, double budget = 1.0 / 60.0);

    // One frame's busy time (its work, not the wait for the next frame). `room` may be lower when part of
    // `seconds` was only waiting (a swap held for vsync). True when the level changed with this frame.
    bool AddFrame(double seconds, double room);
    bool AddFrame(double seconds) { return AddFrame(seconds, seconds); }

    // Starts over at this level (clamped), with nothing measured yet.
    void Reset(int level);
    int Level() const { return level_; }
    int LevelCount() const { return int(levels_.size()); }
    const RenderQualityLevel& Current() const { return levels_[std::size_t(level_)]; }
    double Budget() const { return budget_; }
    // Median busy time of the last full window of frames (0 before the first).
    double LastMedian() const { return lastMedian_; }

    static constexpr int kWindow = 30;         // frames per decision
    static constexpr int kForgetFrames = 600;  // a measured cost is trusted this long

private:
    std::vector<RenderQualityLevel> levels_;
    double budget_;
    int level_ = 0;
    std::array<double, kWindow> busy_{}, room_{};
    int filled_ = 0;
    long frame_ = 0;
    double lastMedian_ = 0;
    struct Known {
        double median = 0;
        long frame = -1;
    };
    std::vector<Known> known_;  // working time (waits left out) last measured at each level
};

}  // namespace engine
