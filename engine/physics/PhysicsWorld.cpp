/*
 * Mirrors colliders and rigidbodies into a Bullet world, steps it, and carries poses and touches
 * back to nodes and components. New components wait in pending lists until Materialize builds
 * their Bullet objects. FixedStep pushes node moves in, ticks once, writes poses back, then
 * collects and delivers contacts, then triggers. A solid collider under a body lends it its shape;
 * statics and triggers own a collision object. structureGen_ counts structural changes and so
 * invalidates cached trigger results. Bullet holds raw shape pointers, so an object leaves the
 * world before its shape is freed.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/physics/BulletInclude.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

// Set by the constructor, so the newest world wins; destroying it does not bring an earlier one
// back.
PhysicsWorld* g_current = nullptr;

// What a Bullet object's user pointer holds.
constexpr int kColliderObject = 1;
// The tag is stored as the user index next to the pointer, and ColliderFor casts by it. The two
// must be set together.
constexpr int kBodyObject = 2;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Accepts a rotation that is not unit length, from about 0.001 to 1000 long, because callers
// normalize it. A near-zero one has no direction and is refused.
bool SanePose(Vec3 p, Quat q) {
    const float lim = PhysicsWorld::kMaxCoordinate;
    if (!Finite(p) || std::fabs(p.x) > lim || std::fabs(p.y) > lim || std::fabs(p.z) > lim) return false;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) return false;
    float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return len2 > 1e-6f && len2 < 1e6f;
}

std::string Describe(Vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", double(p.x), double(p.y), double(p.z));
    return text;
}

void WarnPose(const Node* n, Vec3 p, bool& warned) {
    // Logs once per bad spell: the sync code clears the flag when the pose is good again.
    if (warned) return;
    warned = true;
    log::Error("[Physics]", "'" + n->Name() + "' has a bad pose " + Describe(p) + "; the physics world keeps its last good one");
}

// Multiplies local scales up to the root, so 2 on a parent and 3 on its child give 6. Rotation
// between the levels is ignored, so skew is not represented.
Vec3 LossyScale(const Node* n) {
    Vec3 s{1, 1, 1};
    for (; n; n = n->Parent()) s = Scale(s, n->LocalScale());
    return s;
}

// World transform of a collider's shape: its node's pose moved by the (scaled) centre.
btTransform ColliderTransform(const Collider* c, Vec3 p, Quat q) {
    // The centre keeps the sign of the scale, unlike the shape sizes. A centre of (0, 1, 0) at y
    // scale 2 moves the shape 2 along the node's own y axis.
    btTransform offset(btQuaternion::getIdentity(), ToBt(Scale(c->center, LossyScale(c->GetNode()))));
    return ToBt(p, q.Normalized()) * offset;
}

// Unity-style drag (v /= 1 + drag * dt each step) as Bullet's per-second damping fraction.
float DampingFromDrag(float drag, const char* what, const Node* n, bool quiet) {
    // Infinite, NaN and negative drag count as none. The quiet flag stops the same bad value from
    // being logged at every rebuild.
    if (!std::isfinite(drag) || drag < 0) {
        if (!quiet)
            log::Warning("[Physics]", std::string("bad ") + what + " " + std::to_string(drag) + " on '" + n->Name() +
                                      "', using 0");
        return 0;
    }
    const float dt = Time::kFixedDelta;
    // Bullet multiplies velocity by (1 - damping)^dt each step, so the per-step factor is raised
    // to 1 / dt here. With drag 5 and dt 0.02, 1 / 1.1 to the 50th is about 0.0085, so damping is
    // about 0.9915, and each step keeps 1 / 1.1 again.
    float keep = std::pow(1.0f / (1.0f + dt * drag), 1.0f / dt);
    return std::clamp(1.0f - keep, 0.0f, 1.0f);
}

// Accepts null, so callers can pass optional references straight in.
bool Live(const Object* o) { return o && o->IsAlive(); }

// Node::Position for nodes that mostly share a parent: the parent's matrix is made once. Valid only
// while no node is moved.
struct SharedParentPositions {
    const Node* parent = nullptr;
    Mat4 toWorld;
    // Goes through the same matrix path for each child, so an unmoved node gives a result that can
    // be compared exactly with the stored one.
    Vec3 Of(const Node* n) {
        const Node* p = n->Parent();
        if (!p) return n->LocalPosition();
        if (p != parent) {
            parent = p;
            toWorld = p->LocalToWorld();
        }
        return toWorld.TransformPoint(n->LocalPosition());
    }
};

// Sphere against the simple shapes, exactly and cheaply (GJK/EPA is slow when the sphere swallows a box).
// 1 touching, 0 apart, -1 not a shape handled here.
int SphereTouches(const btCollisionShape* shape, const btTransform& t, const btVector3& c, float r) {
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        // Works in the box's own space, where the nearest point is the centre clamped to the half
        // extents. With half extent 1, a centre at x = 1.5 and radius 0.5 is exactly touching. A
        // centre inside the box is its own nearest point, so it touches even at radius 0.
        btVector3 local = t.invXform(c);
        btVector3 he = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        btVector3 nearest(btClamped(local.x(), -he.x(), he.x()), btClamped(local.y(), -he.y(), he.y()),
                          btClamped(local.z(), -he.z(), he.z()));
        return (local - nearest).length2() <= r * r;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
        float sum = r + static_cast<const btSphereShape*>(shape)->getRadius();
        return (t.getOrigin() - c).length2() <= sum * sum;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        // Treats the capsule as a segment along its up axis with a radius: the centre is clamped
        // to the segment and the two radii are added.
        const auto* cap = static_cast<const btCapsuleShape*>(shape);
        btVector3 local = t.invXform(c);
        int axis = cap->getUpAxis();
        btVector3 nearest(0, 0, 0);
        nearest[axis] = btClamped(local[axis], -cap->getHalfHeight(), cap->getHalfHeight());
        float sum = r + cap->getRadius();
        return (local - nearest).length2() <= sum * sum;
    }
    default:
        return -1;
    }
}

// Leaves of a broadphase tree into a list of objects.
struct GatherLeaves : btDbvt::ICollide {
    using btDbvt::ICollide::Process;
    std::vector<btCollisionObject*>* out = nullptr;
    // Bullet calls this for each leaf whose bounds meet the volume. The leaf data is the
    // broadphase proxy, whose client object is the collision object.
    void Process(const btDbvtNode* leaf) {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        out->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
};

}  // namespace

// Scratch storage reused by overlap queries and trigger tests to avoid allocating each time. A
// second GatherCandidates call overwrites the candidates of the first, so do not start a query
// while walking them.
struct PhysicsWorld::Query {
    btSphereShape sphere{1.0f};
    btCollisionObject object;
    btAlignedObjectArray<const btDbvtNode*> stack;
    std::vector<btCollisionObject*> candidates;
    GatherLeaves gather;

    Query() {
        object.setCollisionShape(&sphere);
        stack.reserve(128);
        candidates.reserve(256);
        gather.out = &candidates;
    }
};

// ---------------------------------------------------------------------------------------------------- life

void PhysicsWorld::SetSleepDelay(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 60) {
        log::Warning("[Physics]", "sleep delay " + std::to_string(seconds) + " s is out of range; kept " +
                                      std::to_string(float(gDeactivationTime)) + " s");
        return;
    }
    // This is a global of Bullet, so it applies to every physics world in the process and can be
    // set before one exists.
    gDeactivationTime = btScalar(seconds);
}

float PhysicsWorld::SleepDelay() { return float(gDeactivationTime); }

namespace {
// Bullet's own contact and turn error reduction; a project setting may replace both.
constexpr float kBulletContactErp = 0.2f, kBulletTurnErp = 0.1f;
// Kept outside the class so that a setting made before a world exists is picked up by its
// constructor.
float g_contactErp = kBulletContactErp, g_turnErp = kBulletTurnErp;
}  // namespace

void PhysicsWorld::SetPenetrationRecovery(float share) {
    // Zero is refused because overlaps would then not be pushed apart, and more than 1 would
    // correct beyond the overlap.
    if (!std::isfinite(share) || share <= 0 || share > 1) {
        log::Warning("[Physics]", "penetration recovery " + std::to_string(share) + " is outside (0, 1]; kept " +
                                      std::to_string(g_contactErp));
        return;
    }
    g_contactErp = g_turnErp = share;
    if (g_current) g_current->ApplySolverSettings();
}

void PhysicsWorld::ResetPenetrationRecovery() {
    g_contactErp = kBulletContactErp;
    g_turnErp = kBulletTurnErp;
    if (g_current) g_current->ApplySolverSettings();
}

// The first value corrects position in contacts, the second limits how much of that correction may
// turn a body.
void PhysicsWorld::ApplySolverSettings() {
    btContactSolverInfo& info = dynamics_->getSolverInfo();
    info.m_erp2 = g_contactErp;
    info.m_splitImpulseTurnErp = g_turnErp;
}

// The world may still be null here; FixedStep and SyncClock look it up again later.
PhysicsWorld::PhysicsWorld(World* world)
    : world_(world ? world : World::Current()),
      config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                          config_.get())),
      query_(std::make_unique<Query>()) {
    // Every layer collides with every other until SetLayerCollision says otherwise.
    layerMatrix_.fill(kAllLayers);
    dynamics_->setGravity(ToBt(gravity_));
    // Static colliders rarely move; their bounds are refreshed when they do.
    dynamics_->setForceUpdateAllAabbs(false);
    ApplySolverSettings();
    contacts_.reserve(256);
    triggerHits_.reserve(64);
    pairsPrev_.reserve(64);
    pairsNow_.reserve(64);
    rawPrev_.reserve(256);
    rawNow_.reserve(256);
    g_current = this;
}

PhysicsWorld::~PhysicsWorld() {
    // Components can outlive this world. Clearing their world_ makes their later removal calls do
    // nothing, where otherwise they would reach a freed world. Bodies still pending are in bodies_
    // too, so this loop covers them.
    for (Rigidbody* rb : bodies_) {
        EraseBody(rb);
        for (Collider* c : rb->colliders_) {
            c->body_ = nullptr;
            c->world_ = nullptr;
        }
        rb->colliders_.clear();
        rb->shapeColliders_.clear();
        // The body goes before the compound or empty shape it points to.
        rb->body_.reset();
        rb->compound_.reset();
        rb->empty_.reset();
        rb->world_ = nullptr;
    }
    for (Collider* c : statics_) {
        EraseObject(c);
        c->object_.reset();
        c->body_ = nullptr;
        c->world_ = nullptr;
    }
    // These have no Bullet object yet, so only the back pointers need clearing.
    for (Collider* c : pendingColliders_) {
        c->body_ = nullptr;
        c->world_ = nullptr;
    }
    // A newer world may have taken over as current, and it must stay so.
    if (g_current == this) g_current = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return g_current; }

// ---------------------------------------------------------------------------------------------------- registration

void PhysicsWorld::AddBody(Rigidbody* rb) {
    if (rb->world_ == this) return;
    rb->world_ = this;
    // Nothing is built yet, so fields set in the same frame are still read when Materialize makes
    // the body.
    rb->shapeDirty_ = true;
    bodies_.push_back(rb);
    pendingBodies_.push_back(rb);
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    // Also makes a second removal harmless.
    if (rb->world_ != this) return;
    std::erase(pendingBodies_, rb);
    std::erase(bodies_, rb);
    EraseBody(rb);
    // Its colliders stay in the world as static ones, as long as they are live.
    for (Collider* c : rb->colliders_) {
        c->body_ = nullptr;
        // Queued to get an object of their own at the next Materialize, which may also find
        // another body further up.
        if (Live(c) && c->world_ == this && c->IsActiveAndEnabled()) pendingColliders_.push_back(c);
    }
    // Triggers under the body own their objects and are not in colliders_, so their link is
    // cleared here.
    for (Collider* c : statics_)
        if (c->body_ == rb) c->body_ = nullptr;
    for (Collider* c : pendingColliders_)
        if (c->body_ == rb) c->body_ = nullptr;
    rb->colliders_.clear();
    rb->shapeColliders_.clear();
    // Freed after EraseBody, and before the shapes it points to.
    rb->body_.reset();
    rb->compound_.reset();
    rb->empty_.reset();
    rb->world_ = nullptr;
    rb->shapeDirty_ = true;
}

void PhysicsWorld::AddCollider(Collider* c) {
    // Prevents a second entry in the pending list, which would give one collider two objects.
    if (c->world_ == this) return;
    c->world_ = this;
    pendingColliders_.push_back(c);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    // Disabling, destroying and destructing all come here, and just the first one finds the
    // collider registered.
    if (c->world_ != this) return;
    std::erase(pendingColliders_, c);
    // An own object means static or trigger, even when body_ is set. A solid part of a body takes
    // the other branch.
    if (c->object_) {
        EraseObject(c);
        c->object_.reset();
        std::erase(statics_, c);
    } else if (Rigidbody* rb = c->body_) {
        std::erase(rb->colliders_, c);
        // Looked up before any rebuild, because RebuildBody refills shapeColliders_ from
        // colliders_, where this one is already gone.
        bool inShape = std::find(rb->shapeColliders_.begin(), rb->shapeColliders_.end(), c) != rb->shapeColliders_.end();
        rb->shapeDirty_ = true;
        if (inShape) {
            // The body must stop using this shape before it is freed.
            if (Live(rb) && rb->world_ == this) {
                RebuildBody(rb);
            } else {
                // A dying body is not rebuilt, just taken out of the simulation so that Bullet no
                // longer reads the shape.
                EraseBody(rb);
                std::erase(rb->shapeColliders_, c);
            }
        }
    }
    c->body_ = nullptr;
    c->world_ = nullptr;
    // Last, when no object in the world refers to it. Enabling the collider again makes a new
    // shape from its current sizes and scale.
    c->shape_.reset();
}

// Turns pending components into Bullet objects. Waiting until a step or query needs them lets a
// whole hierarchy come alive first, so a collider enabled before its body still finds it.
void PhysicsWorld::Materialize() {
    if (pendingBodies_.empty() && pendingColliders_.empty()) return;
    // Bodies first, so colliders find them.
    while (!pendingBodies_.empty()) {
        Rigidbody* rb = pendingBodies_.back();
        // Taken off the list first, since RebuildBody erases the body from this same list.
        pendingBodies_.pop_back();
        if (Live(rb) && rb->world_ == this) RebuildBody(rb);
    }
    for (size_t i = 0; i < pendingColliders_.size(); ++i) {
        Collider* c = pendingColliders_[i];
        // Components destroyed or withdrawn since they registered are passed over.
        if (!Live(c) || c->world_ != this) continue;
        Rigidbody* r = c->GetNode()->GetComponentInParent<Rigidbody>();
        // A body that is disabled or belongs to another world does not count, and the collider
        // becomes static.
        if (r && r->world_ != this) r = nullptr;
        c->body_ = r;
        if (r && !c->isTrigger) {
            // A duplicate here would put the same shape into the compound twice.
            if (std::find(r->colliders_.begin(), r->colliders_.end(), c) == r->colliders_.end())
                r->colliders_.push_back(c);
            r->shapeDirty_ = true;
        } else {
            MakeOwnObject(c);
        }
    }
    pendingColliders_.clear();
    // Bodies that just gained colliders get their shape now, so queries see it before the next step.
    for (Rigidbody* rb : bodies_)
        if (rb->shapeDirty_ && rb->body_ && Live(rb)) RebuildBody(rb);
}

// ---------------------------------------------------------------------------------------------------- objects

int PhysicsWorld::LayerOf(const Node* node) {
    // The layer becomes a bit position in a 32-bit mask, so a value outside 0..31 cannot be used
    // for the shift.
    int l = node->Layer();
    if (l >= 0 && l < kLayerCount) return l;
    log::Warning("[Physics]", "'" + node->Name() + "' is on layer " + std::to_string(l) + ", outside 0..31; using 0");
    return 0;
}

// Builds the collision object of a static collider or trigger and puts it into the world.
void PhysicsWorld::MakeOwnObject(Collider* c) {
    Node* n = c->GetNode();
    if (!c->shape_) c->shape_ = c->MakeShape(LossyScale(n));
    if (!c->shape_) return;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c->shape_.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Triggers are static objects that push nothing. The same flag later tells contact collection
    // and trigger tests to skip them.
    if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    // As Bullet does for its own static bodies: a static that counts as awake makes every sleeping
    // body touching it go through the narrow phase each step, for contacts nothing uses.
    obj->setActivationState(ISLAND_SLEEPING);
    obj->setFriction(std::isfinite(c->friction) && c->friction >= 0 ? c->friction : 0.6f);
    obj->setRestitution(std::isfinite(c->restitution) ? std::clamp(c->restitution, 0.0f, 1.0f) : 0.0f);
    obj->setUserIndex(kColliderObject);
    obj->setUserPointer(c);
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    // Stored even when bad, so the next sync compares against what the node really holds.
    c->lastPos_ = p;
    c->lastRot_ = q;
    if (SanePose(p, q)) {
        obj->setWorldTransform(ColliderTransform(c, p, q));
    } else {
        WarnPose(n, p, c->poseWarned_);
        // With no last good pose yet, the object waits at the origin until the node has a usable
        // one.
        obj->setWorldTransform(btTransform::getIdentity());
    }
    c->object_ = std::move(obj);
    statics_.push_back(c);
    InsertObject(c);
}

void PhysicsWorld::InsertObject(Collider* c) {
    // Keeps the node's raw layer, not the corrected one. The sync compares it with the node, so a
    // bad layer does not cause a new insertion at each step.
    c->layer_ = c->GetNode()->Layer();
    int l = LayerOf(c->GetNode());
    // The group is the bit of the layer and the mask is its row of the matrix: layer 3 gets group
    // 8. Bullet reads both at insertion, which is why layer and matrix changes remove and insert
    // again.
    dynamics_->addCollisionObject(c->object_.get(), int(1u << l), int(MaskOf(l)));
    ++structureGen_;
}

void PhysicsWorld::EraseObject(Collider* c) {
    // The broadphase handle is null outside the world, so erasing twice is harmless.
    if (c->object_ && c->object_->getBroadphaseHandle()) {
        dynamics_->removeCollisionObject(c->object_.get());
        ++structureGen_;
    }
}

void PhysicsWorld::InsertBody(Rigidbody* rb) {
    // The flag guards against a double insertion, and a body not yet built waits for RebuildBody.
    if (rb->inWorld_ || !rb->body_) return;
    rb->layer_ = rb->GetNode()->Layer();
    int l = LayerOf(rb->GetNode());
    dynamics_->addRigidBody(rb->body_.get(), int(1u << l), int(MaskOf(l)));
    rb->inWorld_ = true;
    ++structureGen_;
}

// Takes the body out of the simulation but keeps it allocated, so its pose and velocity survive
// until it is inserted again.
void PhysicsWorld::EraseBody(Rigidbody* rb) {
    if (!rb->inWorld_) return;
    dynamics_->removeRigidBody(rb->body_.get());
    rb->inWorld_ = false;
    ++structureGen_;
}

void PhysicsWorld::ApplyDrag(Rigidbody* rb) {
    if (!rb || !rb->body_) return;
    const Node* n = rb->GetNode();
    rb->body_->setDamping(DampingFromDrag(rb->drag, "drag", n, rb->valuesChecked_),
                          DampingFromDrag(rb->angularDrag, "angularDrag", n, rb->valuesChecked_));
}

// Creates the Bullet body or brings an existing one up to date with its fields and colliders,
// keeping pose and velocity where it can. It takes the body out, changes shape, mass and flags,
// and inserts it again at the end.
void PhysicsWorld::RebuildBody(Rigidbody* rb) {
    ++structureGen_;
    std::erase(pendingBodies_, rb);
    Node* n = rb->GetNode();
    const bool first = !rb->body_;
    if (first) {
        // Read from the designer field at creation; later rebuilds go by kinematic_.
        rb->kinematic_ = rb->isKinematic;
        // Colliders already in the world under this body become part of it.
        for (size_t i = 0; i < statics_.size();) {
            Collider* c = statics_[i];
            // The nearest body wins, so colliders below a nested body are left to that one.
            Rigidbody* owner = c->GetNode()->GetComponentInParent<Rigidbody>();
            if (owner != rb) {
                ++i;
                continue;
            }
            c->body_ = rb;
            if (c->isTrigger) {
                ++i;
                continue;
            }
            // A solid collider gives up its own object, or its shape would exist twice in the
            // world. The index stays put, because erasing moves the next element into its place.
            EraseObject(c);
            c->object_.reset();
            statics_.erase(statics_.begin() + long(i));
            rb->colliders_.push_back(c);
        }
    }
    // Bullet sorts a body by its flags, mass and filter when it is added, so these must not change
    // while it is inside.
    EraseBody(rb);

    // Pose: the node's, unless it is broken.
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    if (!SanePose(p, q)) {
        WarnPose(n, p, rb->poseWarned_);
        if (first) {
            p = {};
            q = Quat::Identity();
        } else {
            // An existing body has a last good pose, and the compound is then laid out around
            // that.
            p = FromBt(rb->body_->getWorldTransform().getOrigin());
            q = FromBt(rb->body_->getWorldTransform().getRotation());
        }
    }
    q = q.Normalized();
    const btTransform bodyT = ToBt(p, q);

    // Shape: the single collider's own shape when it sits at the body's origin, else a compound.
    rb->shapeColliders_.clear();
    for (Collider* c : rb->colliders_) {
        // An existing shape is reused, so a changed size or scale shows after Refresh or after the
        // collider is disabled and enabled.
        if (!c->shape_) c->shape_ = c->MakeShape(LossyScale(c->GetNode()));
        if (c->shape_) rb->shapeColliders_.push_back(c);
    }
    btCollisionShape* shape = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    // A body without shapes still falls and moves, but it touches nothing.
    if (rb->shapeColliders_.empty()) {
        if (!rb->empty_) rb->empty_ = std::make_unique<btEmptyShape>();
        shape = rb->empty_.get();
    } else if (rb->shapeColliders_.size() == 1 && rb->shapeColliders_[0]->GetNode() == n &&
               rb->shapeColliders_[0]->center == Vec3{}) {
        // The lone shape needs no offset, which spares Bullet the compound layer.
        shape = rb->shapeColliders_[0]->shape_.get();
    } else {
        compound = std::make_unique<btCompoundShape>(false, int(rb->shapeColliders_.size()));
        // Children are stored relative to the body: with the body at x = 10 and a collider at x =
        // 12, the child sits at x = 2.
        btTransform inv = bodyT.inverse();
        for (Collider* c : rb->shapeColliders_) {
            Node* cn = c->GetNode();
            Vec3 cp = cn->Position();
            Quat cq = cn->Rotation();
            btTransform local = SanePose(cp, cq) ? inv * ColliderTransform(c, cp, cq)
                                                 : btTransform(btQuaternion::getIdentity(), ToBt(c->center));
            // Children go in the order of shapeColliders_, and ColliderFor depends on that to turn
            // a child index back into a collider.
            compound->addChildShape(local, c->shape_.get());
        }
        shape = compound.get();
    }

    float m = rb->mass;
    // The upper limit keeps extreme mass ratios out of the solver, and a value beyond it becomes
    // 1, not the limit.
    if (!std::isfinite(m) || m <= 0 || m > 1e6f) {
        if (!rb->valuesChecked_)
            log::Warning("[Physics]", "bad mass " + std::to_string(m) + " on '" + n->Name() + "', using 1");
        m = 1;
    }
    btVector3 inertia(0, 0, 0);
    if (!rb->kinematic_) {
        shape->calculateLocalInertia(m, inertia);
        // Written as a negated test so that NaN is caught too. Mass 2 then gets 0.2 on each axis,
        // which keeps the body able to turn.
        if (!(inertia.x() > 0 && inertia.y() > 0 && inertia.z() > 0)) inertia = btVector3(m, m, m) * 0.1f;
    }
    // Bullet takes mass 0 as immovable, which is what a body driven by its node needs.
    const float bodyMass = rb->kinematic_ ? 0.0f : m;
    if (first) {
        btRigidBody::btRigidBodyConstructionInfo info(bodyMass, nullptr, shape, inertia);
        info.m_startWorldTransform = bodyT;
        rb->body_ = std::make_unique<btRigidBody>(info);
        rb->body_->setUserIndex(kBodyObject);
        rb->body_->setUserPointer(rb);
        rb->prev_ = rb->cur_ = {p, q};
        // Takes the node's own pose, not the fallback above, so the next sync does not take the
        // difference for a move.
        rb->lastNodePos_ = n->Position();
        rb->lastNodeRot_ = n->Rotation();
    } else {
        rb->body_->setCollisionShape(shape);
        rb->body_->setMassProps(bodyMass, inertia);
    }
    rb->compound_ = std::move(compound);  // the old compound goes only now that the body has let go
    btRigidBody* body = rb->body_.get();

    // Read after setMassProps, because that call changes the static flag according to the mass.
    int flags = body->getCollisionFlags();
    if (rb->kinematic_) {
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        // A kinematic body must not fall asleep, or it would stop carrying and waking what rests
        // on it.
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        if (!first && (flags & btCollisionObject::CF_KINEMATIC_OBJECT)) {
            // Leaving kinematic: the motion code gave it is not a velocity to keep.
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        }
        body->forceActivationState(ACTIVE_TAG);
        body->setDeactivationTime(0);
    }
    body->setDamping(DampingFromDrag(rb->drag, "drag", n, rb->valuesChecked_),
                     DampingFromDrag(rb->angularDrag, "angularDrag", n, rb->valuesChecked_));
    rb->valuesChecked_ = true;  // one line per bad value, not one per rebuild
    // A factor of 0 removes all solver and force motion along that axis, and 1 leaves it free.
    body->setLinearFactor(btVector3(rb->freezePositionX ? 0 : 1, rb->freezePositionY ? 0 : 1, rb->freezePositionZ ? 0 : 1));
    body->setAngularFactor(btVector3(rb->freezeRotationX ? 0 : 1, rb->freezeRotationY ? 0 : 1, rb->freezeRotationZ ? 0 : 1));
    if (rb->useGravity) {
        // Set before InsertBody, since Bullet hands world gravity to a body as it is added, unless
        // the flag forbids it.
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // The flag just stops new assignments; gravity given earlier would stay, so it is zeroed
        // here.
        body->setGravity(btVector3(0, 0, 0));
    }
    // One material per body: its first collider's.
    if (!rb->shapeColliders_.empty()) {
        const Collider* c = rb->shapeColliders_[0];
        body->setFriction(std::isfinite(c->friction) && c->friction >= 0 ? c->friction : 0.6f);
        body->setRestitution(std::isfinite(c->restitution) ? std::clamp(c->restitution, 0.0f, 1.0f) : 0.0f);
        auto nonNegative = [](float f) { return std::isfinite(f) && f > 0 ? f : 0.0f; };
        body->setRollingFriction(nonNegative(c->rollingFriction));
        body->setSpinningFriction(nonNegative(c->spinningFriction));
    }
    {
        auto threshold = [](float f, float fallback) { return std::isfinite(f) && f >= 0 ? f : fallback; };
        body->setSleepingThresholds(threshold(rb->sleepLinearThreshold, 0.8f), threshold(rb->sleepAngularThreshold, 1.0f));
    }
    body->updateInertiaTensor();
    rb->invMass_ = rb->kinematic_ ? 0 : 1 / m;
    rb->shapeDirty_ = false;
    InsertBody(rb);
    body->activate(true);
}

// Maps a Bullet object and child index to the collider behind it. With three shapes, index 2 gives
// the third.
Collider* PhysicsWorld::ColliderFor(const btCollisionObject* obj, int childIndex) const {
    switch (obj->getUserIndex()) {
    case kColliderObject:
        return static_cast<Collider*>(obj->getUserPointer());
    case kBodyObject: {
        const auto& list = static_cast<Rigidbody*>(obj->getUserPointer())->shapeColliders_;
        if (list.empty()) return nullptr;
        // A body with a single shape may have no compound, and Bullet then reports no usable child
        // index, so the first collider is the answer.
        if (list.size() == 1 || childIndex < 0 || size_t(childIndex) >= list.size()) return list[0];
        return list[size_t(childIndex)];
    }
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------- settings

void PhysicsWorld::SetGravity(Vec3 g) {
    // A NaN or huge value would spread to the velocity of each falling body, so the old gravity is
    // kept.
    if (!Finite(g) || std::fabs(g.x) > 1e4f || std::fabs(g.y) > 1e4f || std::fabs(g.z) > 1e4f) {
        log::Error("[Physics]", "bad gravity " + Describe(g) + " ignored");
        return;
    }
    gravity_ = g;
    dynamics_->setGravity(ToBt(g));
    // Sleeping bodies would not notice otherwise.
    for (Rigidbody* rb : bodies_)
        if (rb->body_ && !rb->kinematic_) rb->body_->activate(true);
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        log::Warning("[Physics]", "SetLayerCollision: layers " + std::to_string(a) + ", " + std::to_string(b) +
                                      " outside 0..31 ignored");
        return;
    }
    if (collide) {
        // Both rows change together to keep the matrix symmetric: allowing 3 with 5 sets bit 5 in
        // row 3 and bit 3 in row 5.
        layerMatrix_[size_t(a)] |= 1u << b;
        layerMatrix_[size_t(b)] |= 1u << a;
    } else {
        layerMatrix_[size_t(a)] &= ~(1u << b);
        layerMatrix_[size_t(b)] &= ~(1u << a);
    }
    // Objects already in the world keep their old masks until the next step inserts them again.
    matrixDirty_ = true;
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
    // A layer outside the range collides with nothing as far as this answer goes.
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (layerMatrix_[size_t(a)] >> b) & 1u;
}

// Remakes the shapes from current sizes and scales, which an ordinary rebuild does not do, and
// puts objects back with current masks. It touches everything, so it is for settings changes and
// not for each frame.
void PhysicsWorld::Refresh() {
    ++structureGen_;
    Materialize();
    for (Rigidbody* rb : bodies_) {
        if (!rb->body_) continue;
        EraseBody(rb);  // let go of the shapes before they are remade
        // RebuildBody makes a shape only where none exists, so dropping it is what picks up the
        // new size.
        for (Collider* c : rb->colliders_) c->shape_.reset();
        if (Live(rb)) RebuildBody(rb);
    }
    for (Collider* c : statics_) {
        if (!c->object_) continue;
        EraseObject(c);
        c->shape_ = c->MakeShape(LossyScale(c->GetNode()));
        if (!c->shape_) continue;  // logged; stays out of the world
        c->object_->setCollisionShape(c->shape_.get());
        if (Live(c)) InsertObject(c);
    }
    matrixDirty_ = false;
}

// ---------------------------------------------------------------------------------------------------- step

void PhysicsWorld::SyncBodyFromNode(Rigidbody* rb) {
    if (!rb->Ensure()) return;
    Node* n = rb->GetNode();
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    if (!SanePose(p, q)) {
        // The body stays where it was and the last node pose is not updated, so the next step
        // tries again.
        WarnPose(n, p, rb->poseWarned_);
        return;
    }
    rb->poseWarned_ = false;
    btTransform t = ToBt(p, q.Normalized());
    btRigidBody* body = rb->body_.get();
    // A kinematic body keeps its old interpolation pose. Bullet compares the two during the step
    // to work out the velocity with which it pushes others.
    body->setWorldTransform(t);
    if (!rb->kinematic_) {
        // A teleport: no sweep from the old place, nothing to blend from.
        body->setInterpolationWorldTransform(t);
        body->activate(true);
        // Equal previous and current poses keep the renderer from drawing a slide between the old
        // and new place.
        rb->prev_ = rb->cur_ = {p, q};
    }
    rb->lastNodePos_ = p;
    rb->lastNodeRot_ = q;
}

// Brings Bullet up to date with what code did to nodes since the last step: new components,
// layers, shapes, deaths and moves.
void PhysicsWorld::SyncBeforeStep() {
    Materialize();
    if (matrixDirty_) {
        for (Rigidbody* rb : bodies_)
            if (rb->inWorld_) {
                EraseBody(rb);
                InsertBody(rb);
            }
        for (Collider* c : statics_)
            if (c->object_ && c->object_->getBroadphaseHandle()) {
                EraseObject(c);
                InsertObject(c);
            }
        matrixDirty_ = false;
    }
    SharedParentPositions positions;  // nothing below moves a node
    for (Rigidbody* rb : bodies_) {
        if (!rb->body_) continue;
        if (!rb->IsAlive()) {  // destroyed this frame: out of the simulation now, freed later
            EraseBody(rb);
            continue;
        }
        if (rb->shapeDirty_) RebuildBody(rb);
        Node* n = rb->GetNode();
        // Compared with the raw layer stored at insertion.
        if (n->Layer() != rb->layer_ && rb->inWorld_) {
            EraseBody(rb);
            InsertBody(rb);
        }
        Vec3 p = positions.Of(n);
        Quat q = n->Rotation();
        // Exact comparison works because the write-back stored what the node held afterwards, not
        // what Bullet computed.
        if (p == rb->lastNodePos_ && q == rb->lastNodeRot_) continue;
        // Code moved the node: kinematic bodies follow, dynamic ones are teleported.
        SyncBodyFromNode(rb);
    }
    for (Collider* c : statics_) {
        if (!c->object_) continue;
        if (!c->IsAlive()) {
            EraseObject(c);
            continue;
        }
        Node* n = c->GetNode();
        if (n->Layer() != c->layer_ && c->object_->getBroadphaseHandle()) {
            EraseObject(c);
            InsertObject(c);
        }
        if (c->isTrigger) continue;  // triggers follow after the step
        Vec3 p = positions.Of(n);
        Quat q = n->Rotation();
        if (p == c->lastPos_ && q == c->lastRot_) continue;
        c->lastPos_ = p;
        c->lastRot_ = q;
        // The bad pose is already recorded above, and the object stays at its last good transform.
        if (!SanePose(p, q)) {
            WarnPose(n, p, c->poseWarned_);
            continue;
        }
        c->poseWarned_ = false;
        c->object_->setWorldTransform(ColliderTransform(c, p, q));
        // Automatic bounds updates are off for resting objects, so without this the broadphase
        // would look for the collider in its old place.
        if (c->object_->getBroadphaseHandle()) dynamics_->updateSingleAabb(c->object_.get());
    }
}

void PhysicsWorld::WriteBackAfterStep() {
    // Bodies usually share a parent: its world matrix, inverse and rotation are worked out once, the
    // same way Node does, and dropped when a node written here is that parent or one of its ancestors.
    const Node* cachedParent = nullptr;
    Mat4 parentToWorld, worldToParent;
    Quat parentRotationInv;
    for (Rigidbody* rb : bodies_) {
        if (!rb->inWorld_) continue;
        // Done before the sleeping test too, so a body that fell asleep ends with equal poses and
        // the blend comes to rest.
        rb->prev_ = rb->cur_;
        if (rb->kinematic_) {
            // Nodes lead kinematic bodies, so the pose comes from the node and is not written to
            // it.
            rb->cur_ = {rb->lastNodePos_, rb->lastNodeRot_};
            continue;
        }
        btRigidBody* body = rb->body_.get();
        // A sleeping body has not moved, so its node is left alone.
        if (!body->isActive()) continue;
        const btTransform& t = body->getWorldTransform();
        Vec3 p = FromBt(t.getOrigin());
        Quat q = FromBt(t.getRotation());
        Node* n = rb->GetNode();
        const Node* parent = n->Parent();
        if (!parent) {
            n->SetPosition(p);
            n->SetRotation(q);
            rb->lastNodePos_ = n->Position();
        } else {
            if (parent != cachedParent) {
                cachedParent = parent;
                parentToWorld = parent->LocalToWorld();
                worldToParent = parentToWorld.Inverse();
                parentRotationInv = parent->Rotation().Inverse();
            }
            // Bullet works in world space, so the pose is brought into the parent's space before
            // it is stored.
            n->SetLocalPosition(worldToParent.TransformPoint(p));
            n->SetLocalRotation((parentRotationInv * q).Normalized());
            // Read back what the node holds, so rounding through a parent is not mistaken for a move.
            rb->lastNodePos_ = parentToWorld.TransformPoint(n->LocalPosition());
            for (const Node* a = cachedParent; a; a = a->Parent())
                if (a == n) {
                    cachedParent = nullptr;
                    break;
                }
        }
        rb->lastNodeRot_ = n->Rotation();
        rb->cur_ = {p, q};
    }
}

// Turns Bullet's manifolds into a list of our own before any handler runs, since a handler may
// remove objects and with them the manifolds. Each manifold gives at most one contact.
void PhysicsWorld::CollectContacts() {
    contacts_.clear();
    const int count = dispatcher_->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Trigger manifolds go stale; triggers are tested on their own.
        if ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) continue;
        int best = -1;
        // Points further apart than this do not count. Bullet keeps points for nearby surfaces
        // that do not touch yet. Of distances 0, -0.02 and -0.005, the second is picked as the
        // deepest.
        float bestDistance = kTouchDistance;
        for (int j = 0; j < points; ++j) {
            float d = m->getContactPoint(j).getDistance();
            if (d <= bestDistance) {
                best = j;
                bestDistance = d;
            }
        }
        if (best < 0) continue;
        const btManifoldPoint& pt = m->getContactPoint(best);
        Collider* a = ColliderFor(o0, pt.m_index0);
        Collider* b = ColliderFor(o1, pt.m_index1);
        if (!a || !b) continue;
        contacts_.push_back({a, b, FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                             FromBt(pt.m_normalWorldOnB), pt.getDistance()});
    }
}

void PhysicsWorld::Deliver(Collider* self, Collider* other, Contact& c, uint8_t hook) {
    // A handler that disables a collider clears its world_, so being alive is not enough: it must
    // also still be registered here.
    auto live = [this](const Collider* x) { return Live(x) && x->world_ == this; };
    if (!live(self) || !live(other)) return;
    c.thisCollider = self;
    c.otherCollider = other;
    c.otherNode = other->GetNode();
    c.otherRigidbody = Live(other->body_) ? other->body_ : nullptr;
    if (!Live(c.otherNode)) return;
    Node* targets[2] = {self->GetNode(), nullptr};
    // A collider on a child node reports to that node first and then to the body's node. When both
    // are the same node it is told once.
    if (self->body_ && self->body_->GetNode() != targets[0]) targets[1] = self->body_->GetNode();
    for (Node* n : targets) {
        if (!n) continue;
        const auto& components = n->Components();
        const size_t count = components.size();  // ones added by a handler wait for the next step
        // The size is read again each time because a handler may also remove components.
        for (size_t i = 0; i < count && i < components.size(); ++i) {
            Component* comp = components[i].get();
            // Skipping one that would do nothing changes nothing the checks below look at.
            if (!(comp->hooks_ & hook) || !Live(comp) || !comp->IsActiveAndEnabled()) continue;
            if (hook == Component::kHookTriggerContact)
                comp->OnTriggerContact(c);
            else
                comp->OnContact(c);
            // A handler may have destroyed either side.
            if (!live(self) || !live(other) || !Live(c.otherNode)) return;
        }
    }
}

void PhysicsWorld::DeliverPairs(const std::vector<PendingContact>& pairs, bool trigger) {
    const uint8_t hook = trigger ? Component::kHookTriggerContact : Component::kHookContact;
    // Both sides hear of it, each with the normal pointing toward itself. One record, filled in
    // place for each side: handlers only read it.
    Contact c;
    // Side a hears first. Deliver checks both sides again, so side b hears nothing if the first
    // handler destroyed or disabled either.
    for (const PendingContact& p : pairs) {
        c.point = p.point;
        c.separation = p.separation;
        c.normal = p.normal;
        Deliver(p.a, p.b, c, hook);
        c.normal = -p.normal;
        Deliver(p.b, p.a, c, hook);
    }
}

void PhysicsWorld::DeliverContacts() { DeliverPairs(contacts_, false); }

void PhysicsWorld::GatherCandidates(const btVector3& lo, const btVector3& hi) {
    Query& q = *query_;
    q.candidates.clear();
    btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    // Bullet keeps separate trees for moving and for resting objects, and both must be searched.
    // The bounds in them are loose, so a candidate may not overlap at all.
    for (btDbvt& tree : broadphase_->m_sets) tree.collideTVNoStackAlloc(tree.m_root, volume, q.stack, q.gather);
}

namespace {

// Packs the nine rotation values and three of position, so a pose can be compared in one call.
std::array<float, 12> PoseKey(const btTransform& t) {
    std::array<float, 12> k;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) k[size_t(r * 3 + c)] = t.getBasis()[r][c];
    for (int c = 0; c < 3; ++c) k[size_t(9 + c)] = t.getOrigin()[c];
    return k;
}

// Bitwise, so a signed zero or a NaN never passes for the same pose.
bool SamePose(const std::array<float, 12>& a, const std::array<float, 12>& b) {
    return std::memcmp(a.data(), b.data(), sizeof(float) * 12) == 0;
}

}  // namespace

// Finds what each trigger overlaps after the step. A pair whose two poses are unchanged copies its
// hits from the last step; any other pair is tested again. Hits go to rawNow_, and pairsNow_
// records which stretch belongs to which pair.
void PhysicsWorld::CollectTriggers() {
    triggerHits_.clear();
    pairsNow_.clear();
    rawNow_.clear();
    // Cached answers hold only while no object was added, removed or rebuilt since they were made.
    const bool cacheValid = pairsGen_ == structureGen_;
    // Real overlap, tested afresh: a trigger's manifolds are not kept up to date.
    struct Hits : btCollisionWorld::ContactResultCallback {
        std::vector<RawHit>* raw;
        const btCollisionObject* self;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper*, int, int index1) override {
            // A positive distance is a gap, not an overlap.
            if (cp.getDistance() > 0) return 0;
            // Bullet may pass the two objects in either order, so the order is stored to read the
            // indices and the normal correctly later.
            raw->push_back({w0->getCollisionObject() == self, index0, index1,
                            FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f),
                            FromBt(cp.m_normalWorldOnB), cp.getDistance()});
            return 0;
        }
    };
    for (size_t t = 0; t < statics_.size(); ++t) {
        Collider* c = statics_[t];
        if (!c->isTrigger || !c->object_ || !c->object_->getBroadphaseHandle() || !Live(c)) continue;
        btCollisionObject* obj = c->object_.get();
        // Follow the node (a trigger on a body moves with it).
        Node* n = c->GetNode();
        Vec3 p = n->Position();
        Quat q = n->Rotation();
        if (!(p == c->lastPos_ && q == c->lastRot_)) {
            // Recorded even if the pose is bad, in which case the trigger stays at its last good
            // place.
            c->lastPos_ = p;
            c->lastRot_ = q;
            if (SanePose(p, q)) {
                c->poseWarned_ = false;
                obj->setWorldTransform(ColliderTransform(c, p, q));
                dynamics_->updateSingleAabb(obj);
            } else {
                WarnPose(n, p, c->poseWarned_);
            }
        }
        const btBroadphaseProxy* own = obj->getBroadphaseHandle();
        btVector3 lo, hi;
        // Computed afresh from the shape, since the bounds in the broadphase may be larger.
        obj->getCollisionShape()->getAabb(obj->getWorldTransform(), lo, hi);
        GatherCandidates(lo, hi);
        const std::array<float, 12> ownPose = PoseKey(obj->getWorldTransform());
        Hits cb;
        cb.raw = &rawNow_;
        cb.self = obj;
        const size_t first = triggerHits_.size();
        for (btCollisionObject* other : query_->candidates) {
            // Skips itself and other triggers, so two triggers do not report each other.
            if (other == obj || (other->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
            const btBroadphaseProxy* op = other->getBroadphaseHandle();
            // Both sides must accept the other's layer, the same rule that Bullet applies to solid
            // contacts.
            if (!op || !(op->m_collisionFilterGroup & own->m_collisionFilterMask) ||
                !(own->m_collisionFilterGroup & op->m_collisionFilterMask))
                continue;
            // firstHit is where this pair's hits begin in rawNow_; the count is filled in once
            // they are known.
            TriggerPair pair{obj, other, ownPose, PoseKey(other->getWorldTransform()), uint32_t(rawNow_.size()), 0};
            const TriggerPair* cached = nullptr;
            if (cacheValid)
                for (const TriggerPair& old : pairsPrev_)
                    if (old.trigger == obj && old.other == other) {
                        if (SamePose(old.triggerPose, pair.triggerPose) && SamePose(old.otherPose, pair.otherPose))
                            cached = &old;
                        break;
                    }
            // Copying keeps resting pairs cheap, and the copied hits sit in the new list, so they
            // can be reused again at the next step.
            if (cached)
                rawNow_.insert(rawNow_.end(), rawPrev_.begin() + cached->firstHit,
                               rawPrev_.begin() + cached->firstHit + cached->hitCount);
            else
                dynamics_->contactPairTest(obj, other, cb);
            pair.hitCount = uint32_t(rawNow_.size()) - pair.firstHit;
            pairsNow_.push_back(pair);
            for (uint32_t i = pair.firstHit; i < pair.firstHit + pair.hitCount; ++i) {
                const RawHit& h = rawNow_[i];
                Collider* oc = ColliderFor(other, h.selfFirst ? h.index1 : h.index0);
                if (!oc || (!c->body_ && !oc->body_)) continue;  // two static things never report
                bool seen = false;
                // One report per other collider for each trigger: the first hit stands, and more
                // points on the same collider are dropped. A compound body can still report
                // several of its colliders.
                for (size_t k = first; k < triggerHits_.size() && !seen; ++k) seen = triggerHits_[k].b == oc;
                if (seen) continue;
                // Bullet's normal points from the second object to the first; ours from the other side to the trigger.
                triggerHits_.push_back({c, oc, h.point, h.selfFirst ? h.normalOnB : -h.normalOnB, h.distance});
            }
        }
    }
    // This step's lists become the cache for the next, and swapping keeps the memory of both.
    pairsPrev_.swap(pairsNow_);
    rawPrev_.swap(rawNow_);
    // Stored before delivery, so an object that a handler adds or removes invalidates the cache.
    pairsGen_ = structureGen_;
}

void PhysicsWorld::DeliverTriggers() { DeliverPairs(triggerHits_, true); }

void PhysicsWorld::FixedStep(float dt) {
    // The negated test also refuses NaN; a refused step is not counted.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    if (!world_) world_ = World::Current();
    if (world_) {
        uint64_t frame = world_->GetTime().frameCount;
        // Counts the steps of each frame for SyncClock, which has to know how much of the frame's
        // time they used.
        if (stepsFrame_ != frame) {
            stepsFrame_ = frame;
            stepsThisFrame_ = 0;
        }
        ++stepsThisFrame_;
    }
    SyncBeforeStep();
    // The step limit of 1 and an internal step equal to dt leave Bullet no time to carry over.
    dynamics_->stepSimulation(dt, 1, dt);  // one internal tick: deterministic
    ++stepCount_;
    // Nodes are written before contacts are delivered, so handlers see the poses after the step.
    WriteBackAfterStep();
    CollectContacts();
    DeliverContacts();
    CollectTriggers();
    DeliverTriggers();
}

// ---------------------------------------------------------------------------------------------------- queries

int PhysicsWorld::OverlapSphere(Vec3 centre, float radius, uint32_t layerMask, Collider** buffer, int capacity) {
    // The result is the number of colliders written, capped at capacity, so a full buffer may mean
    // that there were more. Triggers are included.
    if (!buffer || capacity <= 0) return 0;
    if (!Finite(centre) || !std::isfinite(radius) || radius < 0 || radius > kMaxCoordinate) {
        log::Error("[Physics]", "OverlapSphere: bad centre " + Describe(centre) + " or radius " +
                                    std::to_string(radius) + "; nothing found");
        return 0;
    }
    // Makes colliders created in this frame visible. Nodes that were moved since the last step are
    // not synced here, so they are found at the pose Bullet last had.
    Materialize();
    struct Found : btCollisionWorld::ContactResultCallback {
        PhysicsWorld* world;
        const btCollisionObject* self;
        Collider** out;
        int capacity;
        int count = 0;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            if (count >= capacity || cp.getDistance() > 0) return 0;
            bool selfFirst = w0->getCollisionObject() == self;
            const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            Collider* c = world->ColliderFor(other, selfFirst ? index1 : index0);
            if (!c || !Live(c)) return 0;
            // Several points, or the direct test below, may name the same collider; the buffer
            // holds it once.
            for (int i = 0; i < count; ++i)
                if (out[i] == c) return 0;
            out[count++] = c;
            return 0;
        }
    };
    Query& q = *query_;
    // Radius 0 is allowed as a point query, but Bullet's shape gets a tiny size in place of none.
    q.sphere.setUnscaledRadius(std::max(radius, 1e-4f));
    q.object.getWorldTransform().setOrigin(ToBt(centre));
    btVector3 r(radius, radius, radius);
    GatherCandidates(ToBt(centre) - r, ToBt(centre) + r);
    Found cb;
    cb.world = this;
    cb.self = &q.object;
    cb.out = buffer;
    cb.capacity = capacity;
    const btVector3 c = ToBt(centre);
    // Shares the buffer and count with the Bullet callback, so both routes respect the capacity
    // and skip duplicates.
    auto add = [&](Collider* found) {
        if (!found || !Live(found) || cb.count >= capacity) return;
        for (int i = 0; i < cb.count; ++i)
            if (buffer[i] == found) return;
        buffer[cb.count++] = found;
    };
    for (btCollisionObject* other : q.candidates) {
        if (cb.count >= capacity) break;
        const btBroadphaseProxy* op = other->getBroadphaseHandle();
        // Layer 3 is group bit 8 and passes if the mask has that bit. The collision matrix plays
        // no part in a query.
        if (!op || !(uint32_t(op->m_collisionFilterGroup) & layerMask)) continue;
        const btCollisionShape* shape = other->getCollisionShape();
        const btTransform& t = other->getWorldTransform();
        int touches = -1;
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            touches = 0;
            for (int i = 0; i < compound->getNumChildShapes() && touches >= 0; ++i) {
                // The child's transform is relative to the body, so the two are multiplied to
                // place it in the world.
                int hit = SphereTouches(compound->getChildShape(i), t * compound->getChildTransform(i), c, radius);
                if (hit == 1) add(ColliderFor(other, i));
                // One child of another kind sends the whole compound to the general test;
                // colliders already added are not added again.
                if (hit < 0) touches = -1;
            }
            if (touches == 0) continue;
        } else {
            touches = SphereTouches(shape, t, c, radius);
            if (touches == 1) add(ColliderFor(other, 0));
            if (touches >= 0) continue;
        }
        dynamics_->contactPairTest(&q.object, other, cb);  // any other shape: Bullet's general test
    }
    return cb.count;
}

// ---------------------------------------------------------------------------------------------------- rendering

void PhysicsWorld::SyncClock() {
    if (!world_) world_ = World::Current();
    if (!world_) return;
    const Time& t = world_->GetTime();
    // The first call in a frame fixes the value for that frame, so it should come after the
    // frame's fixed steps.
    if (alphaFrame_ == t.frameCount) return;
    alphaFrame_ = t.frameCount;
    // A count left from an earlier frame means that no step ran in this one.
    const int steps = stepsFrame_ == t.frameCount ? stepsThisFrame_ : 0;
    const double step = Time::kFixedDelta;
    // The same bookkeeping as the World's own step loop.
    accumulator_ += t.deltaTime;
    // With 0.015 s left over, a frame of 0.016 s and one step of 0.02 s, 0.011 s remains and alpha
    // is 0.55.
    accumulator_ -= steps * step;
    // When the step limit was hit, the backlog is cut to one step, so a long stall is not carried
    // into the following frames.
    if (steps == Time::kMaxStepsPerFrame && accumulator_ > step) accumulator_ = step;
    if (accumulator_ < 0) accumulator_ = 0;
    // The share of the next step already passed, for blending from a body's previous pose to its
    // current one.
    alpha_ = float(std::clamp(accumulator_ / step, 0.0, 1.0));
}

float PhysicsWorld::InterpolationAlpha() {
    SyncClock();
    return alpha_;
}

// Runs each frame even if nobody asks for alpha, because a skipped frame's time would be missing
// from the accumulator.
void PhysicsWorld::Render() { SyncClock(); }

}  // namespace engine
