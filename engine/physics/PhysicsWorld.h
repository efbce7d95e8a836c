// The physics world: a Bullet dynamics world stepped once per fixed step, with contact and trigger
// delivery, collision layers and overlap queries. The game makes one and adds it to the World:
//     engine::PhysicsWorld physics;  world.AddSystem(&physics);
// Components find it through PhysicsWorld::Current(). Remove it from the World before destroying it
// when the World lives on.
//
// FixedStep, in order: layer and shape changes are picked up; kinematic bodies and moved static
// colliders take their node's pose, dynamic bodies moved by code are teleported; one Bullet tick;
// dynamic poses go back to their nodes; OnContact for every touching pair (both sides, every step);
// OnTriggerContact for every trigger overlap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/physics/Contact.h"

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
struct btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionObject;
class btVector3;

namespace engine {

class Collider;
class Rigidbody;

class PhysicsWorld final : public System {
public:
    static constexpr int kLayerCount = 32;
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
    // Manifold points within this distance count as touching (Bullet's breaking threshold; 0 flickers).
    static constexpr float kTouchDistance = 0.02f;
    // Poses beyond this are treated as broken input and never reach Bullet.
    static constexpr float kMaxCoordinate = 1.0e5f;

    // `world` supplies the frame clock for interpolation (World::Current() when null).
    explicit PhysicsWorld(World* world = nullptr);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics world of this process (the one most recently made), or nullptr.
    static PhysicsWorld* Current();
    // Seconds a body must stay below its sleep thresholds before it sleeps (Bullet's, for the whole
    // process; 2 by default). Out-of-range values are logged and ignored.
    static void SetSleepDelay(float seconds);
    // Hands a body's drag fields to its simulated body.
    static void ApplyDrag(Rigidbody* rb);
    static float SleepDelay();
    // Share of a contact's overlap the solver undoes each step, in position and in turn, for worlds
    // made from now on and the current one. Bullet's own (0.2 and 0.1) undo a deep overlap so slowly
    // that resting blocks are still being pushed apart after they stop. Values outside (0, 1] are
    // logged and ignored.
    static void SetPenetrationRecovery(float share);
    static void ResetPenetrationRecovery();  // back to Bullet's own

    void FixedStep(float dt) override;
    void Render() override;

    void SetGravity(Vec3 g);
    Vec3 Gravity() const { return gravity_; }

    // The Bullet world underneath, read-only: benchmarks copy its bodies into a bare world to measure
    // what the engine adds around Bullet.
    const btDiscreteDynamicsWorld* Native() const { return dynamics_.get(); }

    // Layer matrix, all pairs collide by default. Takes effect at the next step.
    void SetLayerCollision(int a, int b, bool collide);
    bool GetLayerCollision(int a, int b) const;
    // Re-reads every layer, mask and collider size now (layers are also checked every step).
    void Refresh();

    // Colliders on `layerMask` layers overlapping the sphere, into the caller's buffer; returns how many
    // were written (at most capacity). Triggers are included. Allocates nothing.
    int OverlapSphere(Vec3 centre, float radius, uint32_t layerMask, Collider** buffer, int capacity);

    // Leftover time since the last step over the step length, in [0, 1]: blend factor for rendering.
    // Mirrors the World's own accumulator (which it does not expose) from Time, frame by frame.
    float InterpolationAlpha();

    // Counters for tests and tools.
    int BodyCount() const { return int(bodies_.size()); }
    int StaticCount() const { return int(statics_.size()); }
    uint64_t StepCount() const { return stepCount_; }

private:
    void ApplySolverSettings();
    friend class Rigidbody;
    friend class Collider;

    struct PendingContact {
        Collider* a;
        Collider* b;
        Vec3 point;
        Vec3 normal;  // from b toward a
        float separation;
    };

    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void RebuildBody(Rigidbody* rb);
    void InsertBody(Rigidbody* rb);
    void EraseBody(Rigidbody* rb);
    void MakeOwnObject(Collider* c);
    void InsertObject(Collider* c);
    void EraseObject(Collider* c);
    int LayerOf(const Node* node);
    uint32_t MaskOf(int layer) const { return layerMatrix_[size_t(layer)]; }

    void Materialize();
    void SyncBodyFromNode(Rigidbody* rb);
    void SyncBeforeStep();
    void WriteBackAfterStep();
    void CollectContacts();
    void DeliverContacts();
    void DeliverPairs(const std::vector<PendingContact>& pairs, bool trigger);
    void CollectTriggers();
    void DeliverTriggers();
    void Deliver(Collider* self, Collider* other, Contact& c, uint8_t hook);
    Collider* ColliderFor(const btCollisionObject* obj, int childIndex) const;
    void GatherCandidates(const btVector3& lo, const btVector3& hi);
    void SyncClock();

    World* world_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

    Vec3 gravity_{0, -9.81f, 0};
    std::array<uint32_t, kLayerCount> layerMatrix_;
    bool matrixDirty_ = false;

    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> statics_;   // colliders with their own object: static ones and triggers
    std::vector<Rigidbody*> pendingBodies_;  // made on first use, so fields set after AddComponent count
    std::vector<Collider*> pendingColliders_;
    std::vector<PendingContact> contacts_;
    std::vector<PendingContact> triggerHits_;

    // Trigger tests of the last step, reused while neither object moved nor anything was rebuilt:
    // the same transforms and shapes give Bullet's pair test the same answer.
    struct RawHit {
        bool selfFirst;
        int index0, index1;
        Vec3 point;
        Vec3 normalOnB;
        float distance;
    };
    struct TriggerPair {
        const btCollisionObject* trigger;
        const btCollisionObject* other;
        std::array<float, 12> triggerPose, otherPose;
        uint32_t firstHit, hitCount;
    };
    std::vector<TriggerPair> pairsPrev_, pairsNow_;
    std::vector<RawHit> rawPrev_, rawNow_;
    uint64_t structureGen_ = 0;  // bumped by every insert, erase or rebuild
    uint64_t pairsGen_ = UINT64_MAX;

    // Overlap query state, made once so a query allocates nothing.
    struct Query;
    std::unique_ptr<Query> query_;

    uint64_t stepCount_ = 0;
    // Interpolation clock.
    double accumulator_ = 0;
    uint64_t stepsFrame_ = UINT64_MAX;
    int stepsThisFrame_ = 0;
    uint64_t alphaFrame_ = UINT64_MAX;
    float alpha_ = 0;
};

}  // namespace engine
