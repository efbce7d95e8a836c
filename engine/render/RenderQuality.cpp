/*
 * Gathers busy and room times over a window of 30 frames, then compares their medians with the
 * budget and moves at most one level, index 0 being the best. The window restarts after each
 * decision, so the next one rests on newer frames.
 */
#include "engine/render/RenderQuality.h"

#include <algorithm>

namespace engine {

namespace {
template <size_t N>
double Median(std::array<double, N> v) {
    // Reorders the array, which is why it is taken by value. Of 30 times it picks the 16th
    // smallest.
    std::nth_element(v.begin(), v.begin() + N / 2, v.end());
    return v[N / 2];
}
}  // namespace

RenderQuality::RenderQuality(std::vector<RenderQualityLevel> levels, double budget)
    : levels_(std::move(levels)), budget_(budget > 0 ? budget : 1.0 / 60.0) {
    if (levels_.empty()) levels_.push_back({});
    known_.resize(levels_.size());
}

void RenderQuality::Reset(int level) {
    level_ = std::clamp(level, 0, LevelCount() - 1);
    filled_ = 0;
    for (Known& k : known_) k = {};
}

bool RenderQuality::AddFrame(double seconds, double room) {
    ++frame_;
    busy_[size_t(filled_)] = seconds;
    room_[size_t(filled_)] = std::min(room, seconds);
    if (++filled_ < kWindow) return false;
    filled_ = 0;
    const double busy = Median(busy_), free = Median(room_);
    lastMedian_ = busy;
    known_[size_t(level_)] = {free, frame_};
    // Missing: a step down, if there is one.
    if (busy > budget_ * 1.05 && level_ + 1 < LevelCount()) {
        ++level_;
        return true;
    }
    // Room: a step up when what it cost last time (or, never tried, twice this level's) fits.
    if (level_ > 0 && busy <= budget_) {
        const Known& up = known_[size_t(level_ - 1)];
        const bool fresh = up.frame >= 0 && frame_ - up.frame <= kForgetFrames;
        const double predicted = fresh ? up.median : 2.0 * free;
        // For a 1/60 s budget the limit is 15 ms, so an untried level needs a median of 7.5 ms or
        // less here.
        if (predicted <= budget_ * 0.9) {
            --level_;
            return true;
        }
    }
    return false;
}

}  // namespace engine
