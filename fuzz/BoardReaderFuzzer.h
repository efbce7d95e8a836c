// One input through the board reader; shared by the libFuzzer target and the corpus replay test.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "gameplay/BlockData.h"

namespace fuzz {

// Any text must read without a crash; whatever reads must stay inside the limits and read back the
// same after being written again.
inline bool CheckBoardText(std::string_view text) {
    using namespace Plumdrop;
    const auto board = board::FromJson(text, "fuzz input");
    if (!board) return true;
    if (int(board->listsBlocks.size()) > board::kMaxBlocks) return false;
    for (const BlockData& b : board->listsBlocks) {
        if (b.level > board::kMaxValue) return false;
        for (const engine::Vec3& v : {b.pos, b.velocity, b.angleVelocity, b.localRotate})
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
        if (std::abs(b.pos.x) > board::kMaxCoordinate || std::abs(b.pos.y) > board::kMaxCoordinate ||
            std::abs(b.pos.z) > board::kMaxCoordinate)
            return false;
    }
    const auto again = board::FromJson(board::ToJson(*board), "fuzz round trip");
    return again && *again == *board;
}

}  // namespace fuzz
