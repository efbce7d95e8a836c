// One whole physics step of the real game on the Emoji board (every FixedUpdate, the level's block
// updates through the host, the Bullet tick, contact and trigger delivery) beside raw Bullet stepping
// the same bodies; the allocations of a merge's chain search; and a seeded bot game's speed against
// real time. Targets (this machine): 60 blocks <= 300 us/step and <= 1.5x raw Bullet; chain search 0
// allocations; bot game >= 300x real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

#include "bench/gameplay/GameBoard.h"
#include "boot/Bot.h"
#include "engine/physics/BulletInclude.h"
#include "bench/support/AllocationCounter.h"

#include "bench/support/BulletAllocationCounter.h"

using pdbench::g_btAllocs;
using pdbench::g_news;

namespace {

using namespace pdbench;

// The chain search is the block's own private step of a merge; reach it without touching the game.
// Explicit instantiation may name private members, which is what makes this legal.
using ChainSearchFn = void (Plumdrop::Block::*)();
ChainSearchFn g_chainSearch = nullptr;
template <ChainSearchFn F>
struct ChainSearchAccess {
    static inline const bool set = (g_chainSearch = F, true);
};
template struct ChainSearchAccess<&Plumdrop::Block::ChainSearch>;

// Figures for the summary at the end.
std::map<int, double> g_gameUs, g_rawUs;
double g_chainNews = -1, g_chainBt = -1;
double g_botSim = 0, g_botWall = 0, g_botSimAll = 0, g_botWallAll = 0;

void BM_GameStep(benchmark::State& state) {
    const int n = int(state.range(0));
    GameBoard board(n, 11, "step");
    if (!board.Ok()) {
        state.SkipWithError("the game did not come up with its board");
        return;
    }
    long news = 0, bt = 0, awake = 0;
    double total = 0;
    for (auto _ : state) {
        long a = g_news.load(), b = g_btAllocs.load();
        const double t = board.Step();
        news += g_news.load() - a;
        bt += g_btAllocs.load() - b;
        total += t;
        state.SetIterationTime(t);
        awake += board.Awake();
        board.RefillIfNeeded();
    }
    const double it = double(state.iterations());
    state.counters["awake"] = benchmark::Counter(double(awake) / it);
    state.counters["new/frame"] = benchmark::Counter(double(news) / it);
    state.counters["btAlloc/frame"] = benchmark::Counter(double(bt) / it);
    state.counters["rebuilds"] = benchmark::Counter(board.rebuilds);
    g_gameUs[n] = total / it * 1e6;
}

// The same bodies in a bare Bullet world: every collision object of the game's world (board, walls,
// trigger, the block being aimed, the blocks) copied with its shape, pose, velocity, mass, material,
// damping, factors, flags, filter and sleep state; stepped with the same kicks and nothing else. What
// the game's step costs beyond this is the engine's and the game's own.
struct RawBoard {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> slots;  // the board's block slots, in slot order (null when not copied)
    long steps = 0, kicks = 0;
    int skipped = 0;

    btCollisionShape* CopyShape(const btCollisionShape* s) {
        std::unique_ptr<btCollisionShape> out;
        switch (s->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                out = std::make_unique<btBoxShape>(static_cast<const btBoxShape*>(s)->getHalfExtentsWithoutMargin());
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                out = std::make_unique<btSphereShape>(static_cast<const btSphereShape*>(s)->getRadius());
                break;
            case COMPOUND_SHAPE_PROXYTYPE: {
                const auto* c = static_cast<const btCompoundShape*>(s);
                auto compound = std::make_unique<btCompoundShape>();
                for (int i = 0; i < c->getNumChildShapes(); ++i)
                    if (btCollisionShape* child = CopyShape(c->getChildShape(i)))
                        compound->addChildShape(c->getChildTransform(i), child);
                out = std::move(compound);
                break;
            }
            default:
                return nullptr;
        }
        out->setMargin(s->getMargin());
        out->setLocalScaling(s->getLocalScaling());
        shapes.push_back(std::move(out));
        return shapes.back().get();
    }

    explicit RawBoard(GameBoard& game) {
        const btDiscreteDynamicsWorld* from = game.physics->Native();
        world.setGravity(from->getGravity());
        std::map<const btCollisionObject*, btRigidBody*> copies;
        for (int i = 0; i < from->getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = from->getCollisionObjectArray()[i];
            btCollisionShape* shape = CopyShape(o->getCollisionShape());
            if (!shape) {
                ++skipped;
                continue;
            }
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            const int group = proxy ? proxy->m_collisionFilterGroup : 1, mask = proxy ? proxy->m_collisionFilterMask : -1;
            if (const btRigidBody* rb = btRigidBody::upcast(o)) {
                const float inv = rb->getInvMass();
                const float mass = inv > 0 ? 1.0f / inv : 0.0f;
                btVector3 inertia(0, 0, 0);
                if (mass > 0) shape->calculateLocalInertia(mass, inertia);
                btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
                info.m_startWorldTransform = rb->getWorldTransform();
                auto body = std::make_unique<btRigidBody>(info);
                body->setCollisionFlags(rb->getCollisionFlags());
                body->setFriction(rb->getFriction());
                body->setRestitution(rb->getRestitution());
                body->setRollingFriction(rb->getRollingFriction());
                body->setSpinningFriction(rb->getSpinningFriction());
                body->setDamping(rb->getLinearDamping(), rb->getAngularDamping());
                body->setSleepingThresholds(rb->getLinearSleepingThreshold(), rb->getAngularSleepingThreshold());
                body->setLinearFactor(rb->getLinearFactor());
                body->setAngularFactor(rb->getAngularFactor());
                body->setFlags(rb->getFlags());
                body->setLinearVelocity(rb->getLinearVelocity());
                body->setAngularVelocity(rb->getAngularVelocity());
                world.addRigidBody(body.get(), group, mask);
                if (rb->getFlags() & BT_DISABLE_WORLD_GRAVITY) body->setGravity(rb->getGravity());
                body->forceActivationState(rb->getActivationState());
                body->setDeactivationTime(rb->getDeactivationTime());
                copies[o] = body.get();
                objects.push_back(std::move(body));
            } else {
                auto obj = std::make_unique<btCollisionObject>();
                obj->setCollisionShape(shape);
                obj->setCollisionFlags(o->getCollisionFlags());
                obj->setWorldTransform(o->getWorldTransform());
                obj->setFriction(o->getFriction());
                obj->setRestitution(o->getRestitution());
                world.addCollisionObject(obj.get(), group, mask);
                obj->forceActivationState(o->getActivationState());
                objects.push_back(std::move(obj));
            }
        }
        for (const auto& ref : game.blocks) {
            const Plumdrop::Block* blk = ref.Get();
            const btRigidBody* native = nullptr;
            for (int i = 0; blk && blk->body && i < from->getNumCollisionObjects(); ++i) {
                const btCollisionObject* o = from->getCollisionObjectArray()[i];
                if (o->getUserPointer() == blk->body.Get()) native = btRigidBody::upcast(o);
            }
            auto it = copies.find(native);
            slots.push_back(it == copies.end() ? nullptr : it->second);
        }
        steps = game.steps;
        kicks = game.kicks;
    }
    ~RawBoard() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void Step() {
        if (++steps % kKickEvery == 0) {
            ++kicks;
            for (size_t i = 0; i < slots.size(); ++i) {
                btRigidBody* b = slots[i];
                if (!b || !SlotMoves(int(i))) continue;
                const engine::Vec3 k = Kick(int(i), kicks);
                b->activate(true);
                b->setLinearVelocity(b->getLinearVelocity() + btVector3(k.x, k.y, k.z));
            }
        }
        world.stepSimulation(engine::Time::kFixedDelta, 1, engine::Time::kFixedDelta);
    }
    int Awake() const {
        int awake = 0;
        for (const btRigidBody* b : slots) awake += b && b->isActive() ? 1 : 0;
        return awake;
    }
};

void BM_RawBulletStep(benchmark::State& state) {
    const int n = int(state.range(0));
    std::unique_ptr<RawBoard> raw;
    {
        GameBoard game(n, 11, "raw");
        if (!game.Ok()) {
            state.SkipWithError("the game did not come up with its board");
            return;
        }
        raw = std::make_unique<RawBoard>(game);
    }
    long awake = 0;
    auto start = Clock::now();
    for (auto _ : state) {
        raw->Step();
        awake += raw->Awake();
    }
    const double it = double(state.iterations());
    state.counters["awake"] = benchmark::Counter(double(awake) / it);
    state.counters["notCopied"] = benchmark::Counter(raw->skipped);
    (void)start;
}

// The game and raw Bullet step the same bodies through the same number of steps (and so the same
// kicks), whatever the machine's speed: their awake counts and times cover the same stretch of play.
// Fewer steps on bigger boards keep each run near a second.
int StepsFor(int blocks) { return std::max(3000, 200000 / blocks); }
const bool g_stepBenchmarks = [] {
    for (int n : {10, 20, 30, 60, 100, 150})
        benchmark::RegisterBenchmark("BM_GameStep", BM_GameStep)
            ->Arg(n)->Iterations(StepsFor(n))->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (int n : {10, 20, 30, 60, 100, 150})
        benchmark::RegisterBenchmark("BM_RawBulletStep", BM_RawBulletStep)
            ->Arg(n)->Iterations(StepsFor(n))->Unit(benchmark::kMicrosecond);
    return true;
}();

// A merge's chain search: the overlap query and the pick of the partner, on every free block in turn.
void BM_ChainSearch(benchmark::State& state) {
    GameBoard board(60, 11, "chain");
    if (!board.Ok() || !g_chainSearch) {
        state.SkipWithError("the game did not come up with its board");
        return;
    }
    std::vector<Plumdrop::Block*> free;
    for (auto& r : board.blocks)
        if (Plumdrop::Block* b = r.Get(); b && b->IsFree()) free.push_back(b);
    if (free.empty()) {
        state.SkipWithError("no free block");
        return;
    }
    (free.front()->*g_chainSearch)();  // first use may set up scratch space
    long news = 0, bt = 0;
    size_t i = 0;
    for (auto _ : state) {
        Plumdrop::Block* b = free[i++ % free.size()];
        long a = g_news.load(), c = g_btAllocs.load();
        (b->*g_chainSearch)();
        news += g_news.load() - a;
        bt += g_btAllocs.load() - c;
    }
    const double it = double(state.iterations());
    state.counters["new/search"] = benchmark::Counter(double(news) / it);
    state.counters["btAlloc/search"] = benchmark::Counter(double(bt) / it);
    g_chainNews = double(news);
    g_chainBt = double(bt);
}
BENCHMARK(BM_ChainSearch)->Unit(benchmark::kMicrosecond);

// A seeded bot game of 200 launches, in-process: simulated seconds over wall seconds, with and
// without the start-up (until the level first aims).
void BM_BotGame(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Session s(3, "bot");
        boot::Bot bot(int(state.range(0)));
        bool up = false;
        Clock::time_point t1 = t0;
        double sim1 = 0;
        long awake = 0, onBoard = 0, slowAwake = 0;
        for (int f = 0; f < 60 * 60 * 60 && !bot.Done(); ++f) {
            bot.BeforeFrame(*s.world);
            s.world->RunFrame(kFrame);
            if (Plumdrop::Level* level = Plumdrop::Level::FromHost())
                for (const auto& ref : level->GetBlocks())
                    if (const Plumdrop::Block* b = ref.Get(); b && b->IsFree() && b->body) {
                        ++onBoard;
                        if (!b->body->IsSleeping()) {
                            ++awake;
                            if (b->body->Velocity().Length() < 0.05f) ++slowAwake;
                        }
                    }
            if (!up) {
                Plumdrop::Level* level = Plumdrop::Level::FromHost();
                if (level && level->CanLaunch()) {
                    up = true;
                    t1 = Clock::now();
                    sim1 = s.world->GetTime().time;
                }
            }
        }
        const auto t2 = Clock::now();
        const double sim = s.world->GetTime().time;
        g_botWallAll = std::chrono::duration<double>(t2 - t0).count();
        g_botWall = std::chrono::duration<double>(t2 - t1).count();
        g_botSimAll = sim;
        g_botSim = sim - sim1;
        state.SetIterationTime(g_botWallAll);
        state.counters["launches"] = benchmark::Counter(bot.Launches());
        state.counters["merges"] = benchmark::Counter(bot.Merges());
        state.counters["sim_s"] = benchmark::Counter(sim);
        state.counters["x_realtime"] = benchmark::Counter(g_botSim / g_botWall);
        state.counters["x_realtime_with_startup"] = benchmark::Counter(g_botSimAll / g_botWallAll);
        state.counters["awake%"] = benchmark::Counter(onBoard ? 100.0 * double(awake) / double(onBoard) : 0);
        state.counters["stillAwake%"] = benchmark::Counter(onBoard ? 100.0 * double(slowAwake) / double(onBoard) : 0);
        state.counters["steps/s"] = benchmark::Counter(double(s.clock.steps) / g_botWallAll);
    }
}
BENCHMARK(BM_BotGame)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintSummary() {
    std::printf("\n--- gameplay figures (targets in brackets)\n");
    for (int n : {10, 20, 30, 60, 100, 150}) {
        if (!g_gameUs.count(n) || !g_rawUs.count(n)) continue;
        std::printf("step %3d blocks: game %7.1f us, raw Bullet %7.1f us, ratio %.2fx%s\n", n, g_gameUs[n],
                    g_rawUs[n], g_gameUs[n] / g_rawUs[n], n == 60 ? "   [<= 300 us, <= 1.5x]" : "");
    }
    if (g_chainNews >= 0)
        std::printf("chain search: %.0f operator new, %.0f Bullet allocations in all searches   [0]\n", g_chainNews,
                    g_chainBt);
    if (g_botWall > 0)
        std::printf("bot game: %.1f sim s / %.2f wall s = %.0fx real time (with start-up %.1f / %.2f = %.0fx)   [>= 300x]\n",
                    g_botSim, g_botWall, g_botSim / g_botWall, g_botSimAll, g_botWallAll, g_botSimAll / g_botWallAll);
}

// Raw step times come from the benchmark reporter: collect them as runs finish.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            if (name.rfind("BM_RawBulletStep/", 0) == 0)
                g_rawUs[std::atoi(name.c_str() + 17)] = r.GetAdjustedRealTime();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
