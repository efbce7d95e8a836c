/*
 * Joins a node to a simulated Bullet body that the physics world builds, moves and removes.
 * Enabling registers with the current world, and the body itself comes later: accessors go through
 * Ensure(), which builds or refreshes it on demand, so even a getter can trigger a rebuild.
 * Setters reject non-finite input before they touch node or body. Pose changes go to the node
 * first and the world then copies them to the body, while velocities go straight to Bullet.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/physics/BulletInclude.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

// The limit is inclusive and applies per axis, not to the length: with 1e5, (1e5, 1e5, 0) passes
// although it is longer than 1e5.
bool SaneVector(Vec3 v, float limit) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) <= limit &&
           std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (world_) world_->RemoveBody(this);
}

void Rigidbody::Fields(FieldVisitor& v) {
    v.Field("mass", mass);
    v.Field("drag", drag);
    v.Field("angularDrag", angularDrag);
    v.Field("sleepLinearThreshold", sleepLinearThreshold);
    v.Field("sleepAngularThreshold", sleepAngularThreshold);
    v.Field("useGravity", useGravity);
    v.Field("isKinematic", isKinematic);
    v.Field("interpolate", interpolate);
    v.Field("freezePositionX", freezePositionX);
    v.Field("freezePositionY", freezePositionY);
    v.Field("freezePositionZ", freezePositionZ);
    v.Field("freezeRotationX", freezeRotationX);
    v.Field("freezeRotationY", freezeRotationY);
    v.Field("freezeRotationZ", freezeRotationZ);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddBody(this);
    else
        log::Warning("[Physics]", "no physics world: rigidbody on '" + GetNode()->Name() + "' is ignored");
}

void Rigidbody::OnDisable() {
    if (world_) world_->RemoveBody(this);
}

void Rigidbody::OnDestroy() {
    if (world_) world_->RemoveBody(this);
}

// Const so that getters can call it, hence the const_cast. A true result means body_ may be
// dereferenced; callers need to test it each time, since a rebuild can replace the body.
bool Rigidbody::Ensure() const {
    if (!world_) return false;
    auto* self = const_cast<Rigidbody*>(this);
    // Fields set after AddComponent count: the body is made on first use.
    world_->Materialize();
    // world_ is tested again because Materialize ran in between. A dirty shape forces a rebuild
    // even when a body exists.
    if (world_ && (!body_ || shapeDirty_)) world_->RebuildBody(self);
    return body_ != nullptr;
}

// Without a physics world the result is zero rather than an error.
Vec3 Rigidbody::Velocity() const { return Ensure() ? FromBt(body_->getLinearVelocity()) : Vec3{}; }
Vec3 Rigidbody::AngularVelocity() const { return Ensure() ? FromBt(body_->getAngularVelocity()) : Vec3{}; }

void Rigidbody::SetVelocity(Vec3 v) {
    if (!SaneVector(v, PhysicsWorld::kMaxCoordinate)) {
        log::Error("[Physics]", "SetVelocity on '" + GetNode()->Name() + "': bad velocity ignored");
        return;
    }
    if (!Ensure()) return;
    // Bullet does not wake a sleeping body when its velocity is set. Passing true activates it
    // even if it is flagged static or kinematic, and the call also restarts its sleep timer.
    body_->activate(true);
    body_->setLinearVelocity(ToBt(v));
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    if (!SaneVector(w, PhysicsWorld::kMaxCoordinate)) {
        log::Error("[Physics]", "SetAngularVelocity on '" + GetNode()->Name() + "': bad value ignored");
        return;
    }
    if (!Ensure()) return;
    body_->activate(true);
    body_->setAngularVelocity(ToBt(w));
}

void Rigidbody::SetDrag(float linear, float angular) {
    drag = linear;
    angularDrag = angular;
    // The fields must be stored first, because ApplyDrag takes its values from them.
    PhysicsWorld::ApplyDrag(this);  // without a body yet, the build reads the fields
}

void Rigidbody::AddVelocityChange(Vec3 dv) {
    if (!SaneVector(dv, PhysicsWorld::kMaxCoordinate)) {
        log::Error("[Physics]", "AddVelocityChange on '" + GetNode()->Name() + "': bad value ignored");
        return;
    }
    // Ensure() has to run before the test: until the first build, kinematic_ is still false even
    // if the isKinematic field was set.
    if (!Ensure() || kinematic_) return;  // code moves kinematic bodies
    body_->activate(true);
    body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(dv));
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (!Ensure()) {
        isKinematic = kinematic;  // no body yet: the first build picks it up
        return;
    }
    if (kinematic == kinematic_) return;
    // kinematic_ is the live state that IsKinematic() reports; it must change before the rebuild,
    // which takes the new mode from it.
    kinematic_ = kinematic;
    world_->RebuildBody(this);  // out of the world, new flags and mass, back in, awake
}

Vec3 Rigidbody::Position() const {
    return Ensure() ? FromBt(body_->getWorldTransform().getOrigin()) : GetNode()->Position();
}

Quat Rigidbody::Rotation() const {
    return Ensure() ? FromBt(body_->getWorldTransform().getRotation()) : GetNode()->Rotation();
}

void Rigidbody::MovePosition(Vec3 p) {
    if (!SaneVector(p, PhysicsWorld::kMaxCoordinate)) {
        log::Error("[Physics]", "MovePosition on '" + GetNode()->Name() + "': bad position ignored");
        return;
    }
    // The node must move first, since the sync reads the pose back from it. Without a world the
    // node still moves.
    GetNode()->SetPosition(p);
    if (world_) world_->SyncBodyFromNode(this);
}

void Rigidbody::MoveRotation(Quat q) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
        log::Error("[Physics]", "MoveRotation on '" + GetNode()->Name() + "': bad rotation ignored");
        return;
    }
    // Bullet expects unit rotations, so a scaled one such as (0, 0, 0, 2) becomes (0, 0, 0, 1).
    GetNode()->SetRotation(q.Normalized());
    if (world_) world_->SyncBodyFromNode(this);
}

void Rigidbody::WakeUp() {
    if (Ensure()) body_->activate(true);
}

bool Rigidbody::IsSleeping() const { return Ensure() && !body_->isActive(); }

// Reads the two stored step poses and does not call Ensure(), so drawing causes no rebuild. With x
// going from 2 to 6, alpha 0.25 gives 3; rotation takes the matching slerp.
Rigidbody::Pose Rigidbody::InterpolatedPose(float alpha) const {
    if (!interpolate || kinematic_) return cur_;
    if (!(alpha >= 0)) alpha = 0;  // NaN too
    if (alpha > 1) alpha = 1;
    btQuaternion a = ToBt(prev_.rotation), b = ToBt(cur_.rotation);
    return {Lerp(prev_.position, cur_.position, alpha), FromBt(a.slerp(b, alpha))};
}

}  // namespace engine
