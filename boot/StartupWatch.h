// Stamps the moments of start-up a player waits for (see engine/core/TimeMarks.h): the splash shown and
// gone, the board ready for a launch. Added only when marks are wanted; it looks once a frame until it has seen everything.
#pragma once

#include "engine/core/World.h"

namespace boot {

class StartupWatch final : public engine::System {
public:
    void EndFrame() override;
    bool Done() const { return boardReady_; }

private:
    bool splashShown_ = false;
    bool splashHidden_ = false;
    bool boardReady_ = false;
};

}  // namespace boot
