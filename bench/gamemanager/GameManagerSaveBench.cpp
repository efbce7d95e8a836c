// Time to write "game.bin" (encode, write, sync, rename) for a few record counts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "game/GameManager.h"

namespace {

// Record i is derived from its index, and only the last one has its final field true: for n = 100
// that is record 99. With n = 0 the result is empty.
std::vector<GameManager::EpisodeHash> Records(size_t n) {
    std::vector<GameManager::EpisodeHash> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = {i * 2654435761u, ~i, int32_t(i), 100, i + 1 == n};
    return out;
}

void BM_SaveData(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "pd_bench_gamemanager";
    std::filesystem::create_directories(dir);
    // The folder and the in-memory store are set before the world exists, so the game manager is
    // created with both in place.
    engine::paths::SetDataDir(dir.string());
    engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
    auto world = std::make_unique<engine::World>();
    auto* gm = world->CreateNode("GameManager")->AddComponent<GameManager>();
    gm->savedEpisodeHashes = Records(size_t(state.range(0)));
    for (auto _ : state) gm->SaveData();
    // One save counts as the header plus n records, so Arg(0) still reports the header's bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(GameManager::kHeaderSize + GameManager::kRecordSize * size_t(state.range(0))));
    // The world goes first, so its teardown is over before the folder is deleted.
    world.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveData)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The bytes alone, without the disk.
void BM_EncodeSave(benchmark::State& state) {
    const auto records = Records(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(GameManager::EncodeSave(records));
}
BENCHMARK(BM_EncodeSave)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DecodeSave(benchmark::State& state) {
    const std::string bytes = GameManager::EncodeSave(Records(size_t(state.range(0))));
    std::vector<GameManager::EpisodeHash> out;
    std::string error;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so passes after the first can reuse its memory.
        out.clear();
        benchmark::DoNotOptimize(GameManager::DecodeSave(bytes, out, error));
    }
}
BENCHMARK(BM_DecodeSave)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
