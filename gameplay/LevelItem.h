// Base of every item of the merge board: caches its node and reads and writes its local pose.
#pragma once

#include "engine/core/Node.h"
#include "engine/math/Math.h"
#include "framework/LevelItemGeneric.h"

namespace Plumdrop {

class Level;

class LevelItem : public Base::LevelItemGeneric<Level, LevelItem> {
public:
    engine::Vec3 GetPosition() const { return cachedNode ? cachedNode->LocalPosition() : engine::Vec3{}; }
    engine::Quat GetRotation() const { return cachedNode ? cachedNode->LocalRotation() : engine::Quat{}; }
    void SetPosition(engine::Vec3 pos) {
        if (cachedNode) cachedNode->SetLocalPosition(pos);
    }
    void SetRotation(engine::Quat rot) {
        if (cachedNode) cachedNode->SetLocalRotation(rot);
    }

protected:
    void Awake() override { cachedNode = GetNode(); }

    engine::Node* cachedNode = nullptr;
};

// Sits on the lose line's trigger; the lose test itself is made by blocks coming to rest.
class CheckLose : public LevelItem {};

// Marks the board-design scene; the design operations are run by the design tool.
class LevelDesignTool : public LevelItem {};

}  // namespace Plumdrop
