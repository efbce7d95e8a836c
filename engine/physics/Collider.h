// Colliders: the shape of a node for the physics world. A collider with a Rigidbody on its node or an
// ancestor is part of that body; without one it is static. Triggers never push: they only report overlaps.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
public:
    ~Collider() override;

protected:
    Collider();

public:

    // Designer fields shared by every shape (the physics material lives here too).
    Vec3 center{};           // offset in the node's local space
    bool isTrigger = false;
    float friction = 0.6f;
    float restitution = 0.0f;
    // Resistance to rolling over a contact and to spinning about its normal (Bullet's, 0 for none).
    float rollingFriction = 0.0f;
    float spinningFriction = 0.0f;

    void Fields(FieldVisitor& v) override;

    // The body this collider belongs to (its node's or an ancestor's), nullptr when static.
    Rigidbody* AttachedRigidbody() const { return body_; }
    bool IsTrigger() const { return isTrigger; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The Bullet shape for this collider at the given world scale; nullptr on bad sizes.
    virtual std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const = 0;

private:
    friend class PhysicsWorld;
    friend class Rigidbody;

    PhysicsWorld* world_ = nullptr;
    Rigidbody* body_ = nullptr;
    std::unique_ptr<btCollisionShape> shape_;
    // Own object for static colliders and triggers; colliders of a body live in the body's shape.
    std::unique_ptr<btCollisionObject> object_;
    int layer_ = 0;
    Vec3 lastPos_{};
    Quat lastRot_{};
    bool poseWarned_ = false;
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1, 1, 1};
    void Fields(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    void Fields(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // axis: 0 x, 1 y, 2 z
    void Fields(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
};

}  // namespace engine
