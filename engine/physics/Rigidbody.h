// A simulated body. Dynamic bodies write their simulated pose to the node after every physics step;
// kinematic bodies follow the node, which code moves. Velocity changes always wake the body.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace engine {

class Collider;
class PhysicsWorld;

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    // Designer fields.
    float mass = 1.0f;
    float drag = 0.0f;          // per-second slowdown, like 1 / (1 + drag * dt) each step
    float angularDrag = 0.05f;
    // Below both speeds for Bullet's two seconds, a body goes to sleep (units/s, radians/s).
    float sleepLinearThreshold = 0.8f;
    float sleepAngularThreshold = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    bool interpolate = false;   // renderer should draw InterpolatedPose rather than the step pose
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

    void Fields(FieldVisitor& v) override;

    Vec3 Velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(Vec3 w);
    // Instantaneous and independent of mass.
    void AddVelocityChange(Vec3 dv);
    // Changes drag on a live body without rebuilding it (does not wake it).
    void SetDrag(float linear, float angular);

    bool IsKinematic() const { return kinematic_; }
    void SetKinematic(bool kinematic);

    // The body's pose as of the last physics step (the node reads the same for dynamic bodies).
    Vec3 Position() const;
    Quat Rotation() const;
    // Moves node and body at once; a dynamic body keeps its velocity.
    void MovePosition(Vec3 p);
    void MoveRotation(Quat q);

    void WakeUp();
    bool IsSleeping() const;

    struct Pose {
        Vec3 position;
        Quat rotation;
    };
    // Between the previous and the latest step pose; alpha from PhysicsWorld::InterpolationAlpha().
    // Without `interpolate` it is the latest step pose.
    Pose InterpolatedPose(float alpha) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;

    // Makes the body (or its shape) current; false when there is no physics world.
    bool Ensure() const;

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btCollisionShape> empty_;
    std::vector<Collider*> colliders_;       // solid colliders that belong to this body
    std::vector<Collider*> shapeColliders_;  // in the order of the compound's children
    bool shapeDirty_ = true;
    bool inWorld_ = false;
    bool kinematic_ = false;
    int layer_ = 0;
    float invMass_ = 1.0f;
    Vec3 lastNodePos_{};
    Quat lastNodeRot_{};
    Pose prev_{}, cur_{};
    bool poseWarned_ = false;
    bool valuesChecked_ = false;
};

}  // namespace engine
