// The real game brought up headless in-process (as the executable and the e2e test do), with a board
// of N blocks of mixed values laid out on it, a quarter of them kept moving by periodic kicks.
// Shared by the gameplay and HUD benchmarks.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "boot/GameSession.h"
#include "boot/ProjectSettings.h"
#include "boot/RegisterAllComponents.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/KeyValueStore.h"
#include "gameplay/Block.h"
#include "gameplay/Level.h"

namespace pdbench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr int kKickEvery = 40;  // steps between kicks of the moving blocks

// Wall time of whole physics steps: stamped by the first component's FixedUpdate (created before the
// game's own) and closed by a system added after the physics world.
struct StepClock {
    Clock::time_point start{};
    double lastSeconds = 0;
    double totalSeconds = 0;
    long steps = 0;
};

class StepStart final : public engine::Component {
public:
    StepClock* clock = nullptr;

protected:
    void FixedUpdate() override {
        if (clock) clock->start = Clock::now();
    }
};

class StepEnd final : public engine::System {
public:
    StepClock* clock = nullptr;
    void FixedStep(float) override {
        clock->lastSeconds = std::chrono::duration<double>(Clock::now() - clock->start).count();
        clock->totalSeconds += clock->lastSeconds;
        ++clock->steps;
    }
};

// The game as the executable starts it, minus the window, on a fresh data folder.
struct Session {
    fs::path dir;
    std::unique_ptr<boot::GameSession> session;
    engine::World* world = nullptr;
    StepClock clock;
    StepEnd end;

    Session(uint64_t seed, const std::string& tag) {
        static const bool registered = (boot::RegisterAllComponents(), true);
        (void)registered;
        engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
        dir = fs::temp_directory_path() / ("plumdrop-bench-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        boot::OpenDataFolder(dir.string());
        engine::Random::Global().Seed(seed);
        session = std::make_unique<boot::GameSession>();
        world = &session->World();
        // The clock's start runs before every other physics-step hook: the scene's come a frame later.
        engine::Node* probe = world->CreateNode("BenchStepClock");
        world->DontDestroyOnLoad(probe);
        probe->AddComponent<StepStart>()->clock = &clock;
        end.clock = &clock;
        world->AddSystem(&end);  // after the physics system, so it ends the step
    }
    ~Session() {
        world->RemoveSystem(&end);
        session.reset();
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Frames until the level is up and aiming; nullptr when it never gets there.
    Plumdrop::Level* WaitForLevel(int maxFrames = 60 * 30) {
        for (int f = 0; f < maxFrames; ++f) {
            world->RunFrame(kFrame);
            Plumdrop::Level* level = Plumdrop::Level::FromHost();
            if (level && level->CanLaunch()) return level;
        }
        return nullptr;
    }
};

// Slot i of n: 5 columns across the board, rows along it, a second layer beyond 60.
inline engine::Vec3 Slot(int i) {
    const int layer = i / 60, k = i % 60;
    const int col = k % 5, row = k / 5;
    return {float(col) * 1.2f - 2.4f, 0.5f + float(layer), 0.6f + float(row) * 1.22f};
}
// Neighbours within two slots never share a value, so merges stay occasional.
inline int SlotValue(int i) {
    const int layer = i / 60, k = i % 60;
    return (k % 5 + 3 * (k / 5) + 5 * layer) % 11;
}
inline bool SlotMoves(int i) { return i % 4 == 3; }
inline engine::Vec3 Kick(int i, long kick) {
    return {((kick + i) % 2) ? 3.0f : -3.0f, 0.0f, 1.0f};
}

struct GameBoard {
    Session session;
    Plumdrop::Level* level = nullptr;
    engine::PhysicsWorld* physics = nullptr;
    std::vector<engine::Ref<Plumdrop::Block>> blocks;  // in slot order
    int n = 0;
    long steps = 0;
    long kicks = 0;
    int rebuilds = 0;

    GameBoard(int count, uint64_t seed, const std::string& tag) : session(seed, tag), n(count) {
        level = session.WaitForLevel();
        physics = engine::PhysicsWorld::Current();
        if (level && physics) Build();
    }
    bool Ok() const { return level && physics && int(blocks.size()) == n; }
    engine::World& World() { return *session.world; }

    // Clears the board (all but the block being aimed) and lays the slots out again, as the level's
    // own board restore makes its blocks.
    void Build() {
        engine::World& w = World();
        std::vector<engine::Ref<Plumdrop::Block>> old = level->GetBlocks();
        for (auto& ref : old) {
            Plumdrop::Block* b = ref.Get();
            if (!b || b == level->GetActiveBlock()) continue;
            level->RemoveBlock(b);
            b->Delete();
        }
        w.RunFrame(0);  // the level disposes of deleted items in its frame pass
        blocks.clear();
        for (int i = 0; i < n; ++i) {
            engine::Node* node = w.Instantiate(level->blockTemplate.asset.get(), level->blockContainer.Get());
            Plumdrop::Block* b = node ? node->GetComponent<Plumdrop::Block>() : nullptr;
            if (!b) return;
            level->AddItem(b);
            Plumdrop::BlockData d;
            d.level = SlotValue(i);
            d.pos = Slot(i);
            if (SlotMoves(i)) d.velocity = Kick(i, 0);
            b->SetBlockData(d);
            level->blockList.push_back(engine::Ref<Plumdrop::Block>(b));
            blocks.emplace_back(b);
        }
        for (int f = 0; f < 60; ++f) Step();  // resting ones settle (and may fall asleep)
    }

    int Live() const {
        int live = 0;
        for (const auto& r : blocks)
            if (r.Get()) ++live;
        return live;
    }

    // Kicks the moving quarter every kKickEvery steps.
    void KickIfDue() {
        if (++steps % kKickEvery) return;
        ++kicks;
        for (int i = 0; i < n; ++i) {
            Plumdrop::Block* b = blocks[size_t(i)].Get();
            if (!b || !SlotMoves(i) || !b->IsFree() || !b->body) continue;
            b->body->AddVelocityChange(Kick(i, kicks));
        }
    }

    // One frame holding exactly one physics step; returns that step's wall time.
    double Step() {
        KickIfDue();
        World().RunFrame(engine::Time::kFixedDelta);
        return session.clock.lastSeconds;
    }

    // Merges shrink the board; lay it out again once a tenth is gone.
    bool RefillIfNeeded() {
        if (Live() >= n - std::max(1, n / 10)) return false;
        ++rebuilds;
        Build();
        return true;
    }

    int Awake() const {
        int awake = 0;
        for (const auto& r : blocks)
            if (const Plumdrop::Block* b = r.Get(); b && b->body && !b->body->IsSleeping()) ++awake;
        return awake;
    }
};

}  // namespace pdbench
