// Shakes the camera after a bomb: the amplitude fades linearly with the time left.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {
class Node;
}

class CameraShake : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;

    engine::Ref<engine::Node> camNode;  // the main camera's node when not set
    float shakeDuration = 0;
    float shakeAmount = 0.7f;
    float decreaseFactor = 1.0f;
    engine::Vec3 originalPos{};

    void Shake(float duration) { shakeDuration = duration; }
    void Shake(float amount, float duration) {
        shakeAmount = amount;
        shakeDuration = duration;
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};
