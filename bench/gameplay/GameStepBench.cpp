// One whole physics step of the real game on the Emoji board (every FixedUpdate, the level's block
// updates through the host, the Bullet tick, contact and trigger delivery) beside raw Bullet stepping
// the same bodies; the allocations of a merge's chain search; and a seeded bot game's speed against
// real time. Targets (this machine): 60 blocks <= 300 us/step and <= 1.5x raw Bullet; chain search 0
// allocations; bot game >= 300x real time.
#include <benchmark/benchmark.h>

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
BENCHMARK(BM_GameStep)->Arg(10)->Arg(20)->Arg(30)->Arg(60)->Arg(100)->Arg(150)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same bodies in a bare Bullet world: the board's static boxes, the blocks with the template's
// mass, material, drag and frozen tilt, their poses and velocities copied from the game's board.
struct RawBoard {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape unit{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> statics, bodies;
    long steps = 0, kicks = 0;

    static float Damping(float drag) {
        const float dt = engine::Time::kFixedDelta;
        return 1.0f - std::pow(1.0f / (1.0f + dt * drag), 1.0f / dt);
    }

    explicit RawBoard(GameBoard& game) {
        const engine::Vec3 g = game.physics->Gravity();
        world.setGravity(btVector3(g.x, g.y, g.z));
        struct Box {
            engine::Vec3 pos, size;
        };
        const Box kStatics[] = {{{0, -0.5f, 4.5f}, {6.6f, 1, 22}},
                                {{-3.3f, 0.5f, 4.5f}, {0.6f, 2, 22}},
                                {{3.3f, 0.5f, 4.5f}, {0.6f, 2, 22}},
                                {{0, 0.5f, 15.8f}, {7.2f, 2, 0.6f}}};
        for (const Box& b : kStatics) {
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
            info.m_startWorldTransform.setOrigin(btVector3(b.pos.x, b.pos.y, b.pos.z));
            info.m_friction = 0.7f;
            statics.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(statics.back().get());
        }
        for (const auto& ref : game.blocks) {
            const Plumdrop::Block* blk = ref.Get();
            const engine::Node* node = blk->GetNode();
            btVector3 inertia;
            unit.calculateLocalInertia(1.0f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &unit, inertia);
            const engine::Vec3 p = node->Position();
            const engine::Quat q = node->Rotation();
            info.m_startWorldTransform = btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
            info.m_friction = 0.7f;
            info.m_restitution = 0.05f;
            auto body = std::make_unique<btRigidBody>(info);
            body->setDamping(Damping(0.05f), Damping(0.5f));
            body->setAngularFactor(btVector3(0, 1, 0));
            const engine::Vec3 v = blk->body->Velocity(), w = blk->body->AngularVelocity();
            body->setLinearVelocity(btVector3(v.x, v.y, v.z));
            body->setAngularVelocity(btVector3(w.x, w.y, w.z));
            world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
        for (int i = 0; i < 60; ++i) Step();
    }
    ~RawBoard() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& b : statics) world.removeRigidBody(b.get());
    }
    void Step() {
        if (++steps % kKickEvery == 0) {
            ++kicks;
            for (size_t i = 0; i < bodies.size(); ++i) {
                if (!SlotMoves(int(i))) continue;
                btRigidBody* b = bodies[i].get();
                const engine::Vec3 k = Kick(int(i), kicks);
                b->activate(true);
                b->setLinearVelocity(b->getLinearVelocity() + btVector3(k.x, k.y, k.z));
            }
        }
        world.stepSimulation(engine::Time::kFixedDelta, 1, engine::Time::kFixedDelta);
    }
    int Awake() const {
        int awake = 0;
        for (const auto& b : bodies) awake += b->isActive() ? 1 : 0;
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
    (void)start;
}
BENCHMARK(BM_RawBulletStep)->Arg(10)->Arg(20)->Arg(30)->Arg(60)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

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
