// Snapshots of the board: one record per ordinary block and one for the whole board, with the exact
// compact JSON form the saved game and the packaged starting boards share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/math/Math.h"

namespace Plumdrop {

struct BlockData {
    int level = 0;
    engine::Vec3 velocity{};       // units per second
    engine::Vec3 angleVelocity{};  // radians per second
    engine::Vec3 pos{};            // world position
    engine::Vec3 localRotate{};    // local Euler angles, degrees

    void Fields(engine::FieldVisitor& v) {
        v.Field("level", level);
        v.Field("velocity", velocity);
        v.Field("angleVelocity", angleVelocity);
        v.Field("pos", pos);
        v.Field("localRotate", localRotate);
    }
    bool operator==(const BlockData&) const = default;
};

struct LevelData {
    int levelID = 0;
    int score = 0;
    std::vector<BlockData> listsBlocks;

    bool operator==(const LevelData&) const = default;
};

namespace board {

// Stored boards are clamped to these: a damaged or hostile board must not take the game down.
inline constexpr int kMaxBlocks = 512;
inline constexpr int kMaxValue = 60;
inline constexpr float kMaxCoordinate = 1000.0f;
inline constexpr float kMaxSpeed = 1000.0f;

// Keys in declaration order, no white space, floats in their shortest round-trip form.
std::string ToJson(const LevelData& data);
// Nothing (logged with `source`) when the text is not a JSON object. Missing keys keep their
// defaults; values of the wrong kind are logged and skipped; out-of-range values are clamped.
std::optional<LevelData> FromJson(std::string_view text, std::string_view source);

// Shortest text that reads back to the same float; non-finite values are written as 0.
void AppendFloat(std::string& out, float v);

}  // namespace board
}  // namespace Plumdrop
