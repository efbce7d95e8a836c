// The level's per-frame pass over 1,000 items: time per item, and heap allocations per frame
// (counted by a global operator new; the steady state must allocate nothing).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "framework/LevelGeneric.h"
#include "framework/LevelItemGeneric.h"

// The replaced new and delete are a matched malloc/free pair; GCC cannot see that across them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class BenchLevel;
class BenchItem : public Base::LevelItemGeneric<BenchLevel, BenchItem> {
public:
    float t = 0;
    void UpdateLevel(float dt) override { t += dt; }
    void FixedUpdateLevel(float dt) override { t -= dt * 0.5f; }
    void LateUpdateLevel(float dt) override { t += dt * 0.25f; }
};
class BenchLevel : public Base::LevelGeneric<BenchLevel, BenchItem> {};

constexpr int kItems = 1000;

void BM_LevelFrameDispatch(benchmark::State& state) {
    engine::World world;
    auto* level = world.CreateNode("Level")->AddComponent<BenchLevel>();
    for (int i = 0; i < kItems; ++i) level->AddItem(world.CreateNode("Item")->AddComponent<BenchItem>());
    level->BeginLevel(false);

    long allocations = 0;
    long frames = 0;
    for (auto _ : state) {
        const long before = gAllocations.load(std::memory_order_relaxed);
        level->FixedUpdateLevel(0.02f);
        level->UpdateLevel(0.02f);
        level->LateUpdateLevel(0.02f);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["ns_per_item"] = benchmark::Counter(
        double(frames) * kItems, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    std::printf("level dispatch: %d items, %.3f allocations per frame\n", kItems, double(allocations) / double(frames));
}
BENCHMARK(BM_LevelFrameDispatch);

// The frame in which a tenth of the items is disposed of (compaction with destruction).
void BM_LevelFrameWithDisposal(benchmark::State& state) {
    engine::World world;
    auto* level = world.CreateNode("Level")->AddComponent<BenchLevel>();
    for (auto _ : state) {
        state.PauseTiming();
        while (level->GetItems().size() < size_t(kItems))
            level->AddItem(world.CreateNode("Item")->AddComponent<BenchItem>());
        for (size_t i = 0; i < level->GetItems().size(); i += 10) level->GetItems()[i]->Delete();
        state.ResumeTiming();
        level->UpdateLevel(0.02f);
        state.PauseTiming();
        world.RunFrame(0.02f);  // frees the destroyed objects
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LevelFrameWithDisposal);

}  // namespace

BENCHMARK_MAIN();
