// Reads come from the in-memory mirror; writes pay for a committed SQLite transaction each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "storage/OfflineData.h"

namespace fs = std::filesystem;

namespace {

// Times the key-value store and its OfflineData wrapper through reads, changed writes, unchanged
// writes and opening. The benchmarks on a real file build a TempStore first, which opens a
// database in its own temp folder, fills in forty keys and deletes the folder at the end; the
// others use a store from InMemory. Setup stays outside the timed loop, so the figures cover the
// store calls alone.
struct TempStore {
    fs::path dir;
    std::unique_ptr<engine::KeyValueStore> store;
    TempStore() {
        dir = fs::temp_directory_path() /
              ("kvbench-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        store = engine::KeyValueStore::Open((dir / "store.db").string());
        // A realistic store: the game's few dozen keys.
        for (int i = 0; i < 40; ++i) store->SetInt("KEY_" + std::to_string(i), i);
    }
    ~TempStore() {
        // The store is released before its folder is deleted, so no open database remains on those
        // files. The error code keeps a failed removal from throwing out of the destructor.
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_GetInt_Mirror(benchmark::State& state) {
    TempStore t;
    t.store->SetInt("BESTSCORE", 4096);
    for (auto _ : state) benchmark::DoNotOptimize(t.store->GetInt("BESTSCORE", 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetInt_Mirror);

void BM_GetString_Mirror_Board(benchmark::State& state) {
    TempStore t;
    t.store->SetString("OFFLINE_LEVEL_SAVE", std::string(2048, 'b'));
    for (auto _ : state) benchmark::DoNotOptimize(t.store->GetString("OFFLINE_LEVEL_SAVE", ""));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetString_Mirror_Board);

void BM_OfflineData_GetBool(benchmark::State& state) {
    // The static OfflineData calls take no store argument, so a default is installed first and
    // taken away again after the loop.
    engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
    Orvex::OfflineData::SetBool("HAS_SHOW_RATE", true);
    for (auto _ : state) benchmark::DoNotOptimize(Orvex::OfflineData::GetBool("HAS_SHOW_RATE"));
    state.SetItemsProcessed(state.iterations());
    engine::KeyValueStore::SetDefault(nullptr);
}
BENCHMARK(BM_OfflineData_GetBool);

void BM_SetInt_InMemoryStore(benchmark::State& state) {
    auto s = engine::KeyValueStore::InMemory();
    int32_t v = 0;
    // Counting up makes each write differ from the value held, as in the committed variant.
    for (auto _ : state) s->SetInt("SAVE_BOMB_NUMBER", ++v);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetInt_InMemoryStore);

// Each iteration changes the value, so each is a committed (fsynced) write.
void BM_SetInt_Committed(benchmark::State& state) {
    TempStore t;
    int32_t v = 0;
    for (auto _ : state) t.store->SetInt("SAVE_BOMB_NUMBER", ++v);
    state.SetItemsProcessed(state.iterations());
}
// Waiting for the disk uses little CPU time, so wall time is what gets reported.
BENCHMARK(BM_SetInt_Committed)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SetString_Committed_Board(benchmark::State& state) {
    TempStore t;
    std::string board(2048, 'b');
    size_t i = 0;
    for (auto _ : state) {
        // Flips the lowest bit of one byte per pass, 'b' to 'c' and on the next round back, so the
        // board always differs from the one just stored.
        board[i++ % board.size()] ^= 1;
        t.store->SetString("OFFLINE_LEVEL_SAVE", board);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetString_Committed_Board)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Setting the value already held never touches the disk.
void BM_SetInt_Unchanged(benchmark::State& state) {
    TempStore t;
    // Relies on TempStore having stored 1 under KEY_1.
    for (auto _ : state) t.store->SetInt("KEY_1", 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetInt_Unchanged);

void BM_Open_Store(benchmark::State& state) {
    TempStore t;
    // The path is copied out before the store that supplies it is released.
    std::string path = t.store->Path();
    t.store.reset();
    // The opened store is a temporary, so each iteration also pays for closing it.
    for (auto _ : state) benchmark::DoNotOptimize(engine::KeyValueStore::Open(path));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Open_Store)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
