// A coin that flies: a short burst to a random point near where it starts, then a flight to the
// target, after which its object is destroyed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine::ui {
class RectTransform;
}

class MoneyAnimation : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;

    // UI positions (the coin rectangle's anchored position). Ignored while flying.
    void FlyToPos(engine::Vec2 from, engine::Vec2 pos);
    bool IsFlying() const { return isFlying; }

    static float EaseOutCubic(float t);
    static float EaseInCubic(float t);

    engine::Ref<engine::ui::RectTransform> tfRect;
    float randomDistance = 300;  // UI units
    float timer = 1.0f;          // seconds, burst and flight together

private:
    engine::Routine Fly(engine::Vec2 from, engine::Vec2 pos);
    void Place(engine::Vec2 p);
    bool isFlying = false;
};
