// One physics step through the engine (FixedUpdate hooks, Bullet, contact delivery) beside raw Bullet
// stepping the same board, and the allocation count of an overlap query.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/physics/BulletInclude.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "bench/support/AllocationCounter.h"

#include "bench/support/BulletAllocationCounter.h"

using pdbench::g_btAllocs;
using pdbench::g_news;

namespace {

using namespace engine;

// Steps the same walls and boxes in two ways, as engine nodes carrying a Mover and as plain Bullet
// bodies, so that BM_EngineStep beside BM_RawBulletStep shows what the engine's layer adds. Slot,
// kWalls, the speed cap and the kick interval serve both boards; a change to the forces or damping
// of one has to be matched in the other, or the two times no longer compare. Each constructor runs
// 200 steps before any timing starts. BM_OverlapSphere uses the engine board too, but only queries
// it and never steps it.
constexpr float kMaxSpeed = 8.0f;
// Counted in steps of 0.02 s, so a moving box is kicked every 0.8 s.
constexpr int kKickEvery = 40;

// The block's kind of per-step work: read the velocity, cap it, sometimes kick it along the board.
class Mover : public Component {
public:
    // Must be set before the first frame, as EngineBoard does, because FixedUpdate uses it without
    // a check.
    Rigidbody* body = nullptr;
    bool moving = false;
    int steps = 0;
    int touches = 0;

protected:
    void FixedUpdate() override {
        Vec3 v = body->Velocity();
        // Compares squares to spare a root. A velocity of (6, 0, 8) has 100 against 64 and is
        // scaled to (4.8, 0, 6.4).
        if (v.SqrLength() > kMaxSpeed * kMaxSpeed) body->SetVelocity(v.Normalized() * kMaxSpeed);
        // The sideways push changes sign from kick to kick: step 40 gives 40 / 40 = 1, odd, so +3,
        // and step 80 gives 2, so -3. Resting boxes stop at the first test and do not count steps.
        if (moving && ++steps % kKickEvery == 0) body->AddVelocityChange({(steps / kKickEvery) % 2 ? 3.0f : -3.0f, 0, 1.0f});
    }
    void OnContact(const Contact&) override { ++touches; }
};

// Board 24 x 24 with walls; half the boxes stand in a grid at rest, half are kicked about.
Vec3 Slot(int i, int n) {
    const bool moving = i >= n / 2;
    const int k = moving ? i - n / 2 : i;
    // Eight columns, 2.5 apart. With n = 60, box 42 is a moving one with k = 12: column 4 gives x
    // = 1, and row 1 gives z = 3.5.
    const float x = float(k % 8) * 2.5f - 9.0f;
    const float z = float(k / 8) * 2.5f + (moving ? 1.0f : -10.0f);
    return {x, 0.5f, z};
}

struct Wall {
    Vec3 pos, size;
};
// The floor comes first, with its top at y = 0, so a unit box centred at 0.5 stands on it.
// RawBoard::Step relies on there being exactly five entries.
const Wall kWalls[] = {{{0, -0.5f, 0}, {24, 1, 24}},
                       {{12.5f, 1, 0}, {1, 2, 24}},
                       {{-12.5f, 1, 0}, {1, 2, 24}},
                       {{0, 1, 12.5f}, {24, 2, 1}},
                       {{0, 1, -12.5f}, {24, 2, 1}}};

struct EngineBoard {
    World world;
    PhysicsWorld physics{&world};
    std::vector<Rigidbody*> bodies;

    explicit EngineBoard(int n) {
        world.CreateScene("Bench");
        world.AddSystem(&physics);
        for (const Wall& w : kWalls) {
            Node* node = world.CreateNode("Wall");
            node->SetPosition(w.pos);
            node->AddComponent<BoxCollider>()->size = w.size;
        }
        for (int i = 0; i < n; ++i) {
            Node* node = world.CreateNode("Block");
            node->SetPosition(Slot(i, n));
            node->AddComponent<BoxCollider>();
            auto* rb = node->AddComponent<Rigidbody>();
            rb->drag = 0.2f;
            auto* m = node->AddComponent<Mover>();
            m->body = rb;
            m->moving = i >= n / 2;
            bodies.push_back(rb);
        }
        for (int i = 0; i < 200; ++i) world.RunFrame(0.02f);  // resting ones asleep, moving ones moving
    }
    // physics is declared after world and so destroyed before it; taking it out first keeps world
    // from holding a pointer to a dead system.
    ~EngineBoard() { world.RemoveSystem(&physics); }
};

void BM_EngineStep(benchmark::State& state) {
    const int n = int(state.range(0));
    EngineBoard board(n);
    long news = 0;
    long bt = 0;
    for (auto _ : state) {
        long a = g_news.load(), b = g_btAllocs.load();
        board.world.RunFrame(0.02f);  // exactly one physics step
        news += g_news.load() - a;
        bt += g_btAllocs.load() - b;
    }
    state.counters["new/step"] = benchmark::Counter(double(news) / double(state.iterations()));
    state.counters["btAlloc/step"] = benchmark::Counter(double(bt) / double(state.iterations()));
}
BENCHMARK(BM_EngineStep)->Arg(30)->Arg(60)->Arg(120)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Member order matters here. world comes after the four objects it points to, and bodies after the
// shapes they use, so each user is destroyed before what it uses.
struct RawBoard {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<bool> moving;
    int steps = 0;

    explicit RawBoard(int n) {
        world.setGravity(btVector3(0, -9.81f, 0));
        for (const Wall& w : kWalls) Add(w.pos, w.size, 0);
        for (int i = 0; i < n; ++i) {
            Add(Slot(i, n), {1, 1, 1}, 1);
            // Bullet's linear damping of 0.18 leaves 0.82 of the speed after one second, close to
            // exp(-0.2); the engine board sets a drag of 0.2.
            bodies.back()->setDamping(0.18f, 0.05f);
            moving.push_back(i >= n / 2);
        }
        for (int i = 0; i < 200; ++i) Step();
    }
    void Add(Vec3 p, Vec3 size, float mass) {
        // btBoxShape takes half extents, while the sizes here are full ones.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        btVector3 inertia(0, 0, 0);
        // Mass 0 makes a body static in Bullet, so the walls keep zero inertia.
        if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    void Step() {
        ++steps;
        // Skips the five walls, which the constructor adds first. moving has entries for the boxes
        // only, hence the index i - 5.
        for (size_t i = 5; i < bodies.size(); ++i) {
            btRigidBody* b = bodies[i].get();
            btVector3 v = b->getLinearVelocity();
            if (v.length2() > kMaxSpeed * kMaxSpeed) b->setLinearVelocity(v.normalized() * kMaxSpeed);
            if (moving[i - 5] && steps % kKickEvery == 0) {
                // Setting a velocity does not wake a sleeping Bullet body, so without this the
                // kick could be lost.
                b->activate(true);
                b->setLinearVelocity(v + btVector3((steps / kKickEvery) % 2 ? 3.0f : -3.0f, 0, 1.0f));
            }
        }
        world.stepSimulation(0.02f, 1, 0.02f);
    }
    ~RawBoard() {
        // The bodies are destroyed before world, so they must leave it first.
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
};

void BM_RawBulletStep(benchmark::State& state) {
    RawBoard board(int(state.range(0)));
    for (auto _ : state) board.Step();
}
BENCHMARK(BM_RawBulletStep)->Arg(30)->Arg(60)->Arg(120)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_OverlapSphere(benchmark::State& state) {
    EngineBoard board(60);
    Collider* buffer[10];
    long news = 0, bt = 0, found = 0;
    size_t i = 0;
    for (auto _ : state) {
        // Walks through the boxes in turn, so the average covers crowded and sparse places alike.
        Vec3 c = board.bodies[i++ % board.bodies.size()]->Position();
        long a = g_news.load(), b = g_btAllocs.load();
        found += board.physics.OverlapSphere(c, 3.0f, PhysicsWorld::kAllLayers, buffer, 10);
        news += g_news.load() - a;
        bt += g_btAllocs.load() - b;
    }
    const double it = double(state.iterations());
    state.counters["new/query"] = benchmark::Counter(double(news) / it);
    state.counters["btAlloc/query"] = benchmark::Counter(double(bt) / it);
    state.counters["found"] = benchmark::Counter(double(found) / it);
}
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
