/*
 * Registers collider components with the current physics world while they are enabled and turns
 * their designer sizes into Bullet shapes. Enabling hands the collider to PhysicsWorld, which
 * later calls MakeShape with the world scale and keeps the result in the collider. Disabling,
 * destruction and the destructor all lead to RemoveCollider; it clears world_, so the later calls
 * do nothing. Sizes are checked after scaling, so a zero scale is caught as well.
 */
#include "engine/physics/Collider.h"

#include <cmath>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/physics/BulletInclude.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

// Designer sizes: finite and positive, else a small default with one log line.
float CheckSize(float v, float fallback, const char* what, const Component* c) {
    // A NaN fails isfinite, and zero, negative or huge values fail the range, so Bullet gets a
    // usable number.
    if (std::isfinite(v) && v > 0 && v < PhysicsWorld::kMaxCoordinate) return v;
    const char* type = *c->TypeName() ? c->TypeName() : "collider";
    log::Warning("[Physics]", std::string(type) + " on '" + c->GetNode()->Name() + "': bad " + what + " " +
                                  std::to_string(v) + ", using " + std::to_string(fallback));
    return fallback;
}

// A mirrored node has a negative scale, but a shape's size must stay positive.
Vec3 AbsScale(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

}  // namespace

Collider::Collider() = default;

Collider::~Collider() {
    // The world and the body may still point at shape_, so it has to be withdrawn before the
    // members are freed.
    if (world_) world_->RemoveCollider(this);
}

void Collider::Fields(FieldVisitor& v) {
    v.Field("center", center);
    v.Field("isTrigger", isTrigger);
    v.Field("friction", friction);
    v.Field("restitution", restitution);
    v.Field("rollingFriction", rollingFriction);
    v.Field("spinningFriction", spinningFriction);
}

void Collider::OnEnable() {
    // Without a physics world the collider stays unregistered; nothing here tries again until it
    // is next enabled.
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddCollider(this);
    else
        log::Warning("[Physics]", "no physics world: collider on '" + GetNode()->Name() + "' is ignored");
}

void Collider::OnDisable() {
    if (world_) world_->RemoveCollider(this);
}

void Collider::OnDestroy() {
    if (world_) world_->RemoveCollider(this);
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("size", size);
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vec3 scale) const {
    Vec3 s = Scale(size, AbsScale(scale));
    // Bullet takes half sizes: size (2, 1, 1) at scale (3, 1, 1) becomes half extents (3, 0.5,
    // 0.5). A bad axis falls back to 1 alone and the others keep their values.
    btVector3 half(CheckSize(s.x, 1, "size.x", this) * 0.5f, CheckSize(s.y, 1, "size.y", this) * 0.5f,
                   CheckSize(s.z, 1, "size.z", this) * 0.5f);
    auto shape = std::make_unique<btBoxShape>(half);
    // Bullet's margin sits inside the box; keep it smaller than thin boxes.
    float minHalf = std::fmin(half.x(), std::fmin(half.y(), half.z()));
    // A half thickness of 0.02 gets a margin of 0.01.
    if (minHalf < 0.08f) shape->setMargin(minHalf * 0.5f);
    return shape;
}

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("radius", radius);
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vec3 scale) const {
    Vec3 a = AbsScale(scale);
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2) becomes
    // 1.5.
    float s = std::fmax(a.x, std::fmax(a.y, a.z));
    return std::make_unique<btSphereShape>(CheckSize(radius * s, 0.5f, "radius", this));
}

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("radius", radius);
    v.Field("height", height);
    v.Field("direction", direction);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vec3 scale) const {
    int axis = direction;
    if (axis < 0 || axis > 2) {
        log::Warning("[Physics]", "CapsuleCollider on '" + GetNode()->Name() + "': bad direction " +
                                      std::to_string(direction) + ", using 1 (y)");
        axis = 1;
    }
    Vec3 a = AbsScale(scale);
    // Height follows the scale along the capsule's axis, and radius follows the larger of the
    // other two.
    float along = axis == 0 ? a.x : axis == 1 ? a.y : a.z;
    float across = axis == 0 ? std::fmax(a.y, a.z) : axis == 1 ? std::fmax(a.x, a.z) : std::fmax(a.x, a.y);
    float r = CheckSize(radius * across, 0.5f, "radius", this);
    float h = CheckSize(height * along, 2.0f, "height", this);
    // Bullet wants the length between the cap centres: radius 0.5 and height 2 leave a cylinder of
    // 1.
    float cylinder = std::fmax(h - 2 * r, 0.0f);  // a capsule shorter than its caps is a sphere
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    return std::make_unique<btCapsuleShape>(r, cylinder);
}

}  // namespace engine
