/*
 * Each frame moves the camera 30 percent of the way toward a random point around its rest
 * position, and puts it back exactly once the time has run out. The rest position is read on
 * enable, so any other change to the camera's local position is overwritten while this runs.
 */
#include "gameplay/CameraShake.h"

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "gameplay/SceneBridge.h"

void CameraShake::Fields(engine::FieldVisitor& v) {
    v.Field("camNode", camNode);
    v.Field("shakeDuration", shakeDuration);
    v.Field("shakeAmount", shakeAmount);
    v.Field("decreaseFactor", decreaseFactor);
}

void CameraShake::Awake() {
    if (!camNode) camNode = Plumdrop::scene::MainCameraNode(GetWorld());
}

void CameraShake::OnEnable() {
    if (camNode) originalPos = camNode->LocalPosition();
}

void CameraShake::Update() {
    engine::Node* cam = camNode.Get();
    if (!cam) return;
    if (shakeDuration > 0) {
        auto& random = engine::Random::Global();
        // A point inside the unit sphere: a direction scaled by the cube root of a uniform draw.
        engine::Vec3 dir;
        random.OnUnitSphere(dir.x, dir.y, dir.z);
        const engine::Vec3 offset = dir * std::cbrt(random.Value());
        // The radius depends on the time left: amount 0.7 with 0.5 left gives 0.35.
        const engine::Vec3 target = originalPos + offset * (shakeAmount * shakeDuration);
        cam->SetLocalPosition(engine::Lerp(cam->LocalPosition(), target, 0.3f));
        // A decreaseFactor of 2 makes the shake last half as long.
        shakeDuration -= GetWorld().GetTime().Delta() * decreaseFactor;
    } else {
        shakeDuration = 0;
        cam->SetLocalPosition(originalPos);
    }
}
