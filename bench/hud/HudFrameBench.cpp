// One CPU frame of the real game with the HUD over 60 blocks: the world's frame (its physics steps,
// updates, routines) plus UI layout and the draw-list build, no GPU. Also the heap allocations of a
// steady frame. Target: under 1 ms a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/gameplay/GameBoard.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UIRenderer.h"
#include "ui/HUDView.h"
#include "ui/UIManager.h"
#include "bench/support/AllocationCounter.h"

namespace {
using pdbench::g_news;
}  // namespace


namespace {

using namespace pdbench;

// Times whole HUD frames by hand and leaves the figures in globals, which main prints once the
// benchmark library has finished. The library may call BM_HudFrame more than once while it looks
// for an iteration count; each call builds a new board, and a later call overwrites what an
// earlier one stored. The start value of -1 means no result: a skipped run never reaches the
// assignments, and main then prints nothing. Allocation figures are differences of the shared
// counter g_news, read just outside the timed frame.
double g_frameUs = -1, g_layoutUs = -1, g_allocsAvg = -1, g_allocsMedian = -1;
size_t g_quads = 0;

void BM_HudFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    GameBoard board(n, 11, "hud");
    if (!board.Ok()) {
        state.SkipWithError("the game did not come up with its board");
        return;
    }
    if (!UIManager::Instance() || !UIManager::Instance()->GetActiveView<HUDView>(UILayer::FOREGROUND)) {
        state.SkipWithError("no HUD on screen");
        return;
    }
    engine::World& world = board.World();
    engine::ui::UIDrawList list;
    std::vector<engine::ui::Canvas*> scratch;
    for (int i = 0; i < 120; ++i) {  // warm: shaping, glyph pages, list capacity
        board.KickIfDue();
        world.RunFrame(kFrame);
        engine::ui::UIRenderer::BuildDrawList(world, list, scratch);
    }
    std::vector<long> allocs;
    allocs.reserve(1 << 16);
    double total = 0, layout = 0;
    for (auto _ : state) {
        board.KickIfDue();  // kicks count toward steps, not frames; close enough for a steady mix
        const long a = g_news.load();
        const auto t0 = Clock::now();
        world.RunFrame(kFrame);
        const auto t1 = Clock::now();
        engine::ui::UIRenderer::BuildDrawList(world, list, scratch);
        const auto t2 = Clock::now();
        const long made = g_news.load() - a;
        // Stops at the reserved 65536 samples, so the vector never regrows. Later frames still
        // count in the times, but not in the allocation figures.
        if (allocs.size() < allocs.capacity()) allocs.push_back(made);
        const double frame = std::chrono::duration<double>(t2 - t0).count();
        total += frame;
        layout += std::chrono::duration<double>(t2 - t1).count();
        // With UseManualTime this value is the reported time, so the kick and the refill stay out
        // of it.
        state.SetIterationTime(frame);
        benchmark::DoNotOptimize(list.items.data());
        state.PauseTiming();
        board.RefillIfNeeded();
        state.ResumeTiming();
    }
    const double it = double(state.iterations());
    g_frameUs = total / it * 1e6;
    g_layoutUs = layout / it * 1e6;
    long sum = 0;
    for (long v : allocs) sum += v;
    g_allocsAvg = allocs.empty() ? 0 : double(sum) / double(allocs.size());
    std::sort(allocs.begin(), allocs.end());
    // The median shows the steady frame where a few busy ones lift the mean: samples 0, 0, 0, 40
    // give a mean of 10, but index 4 / 2 = 2 holds 0. It needs the sort above.
    g_allocsMedian = allocs.empty() ? 0 : double(allocs[allocs.size() / 2]);
    // Taken from the list as the last frame left it, not averaged.
    g_quads = list.Size();
    state.counters["ui_us"] = benchmark::Counter(g_layoutUs);
    state.counters["new/frame"] = benchmark::Counter(g_allocsAvg);
    state.counters["new/frame_median"] = benchmark::Counter(g_allocsMedian);
    state.counters["quads"] = benchmark::Counter(double(g_quads));
    state.counters["awake"] = benchmark::Counter(board.Awake());
}
BENCHMARK(BM_HudFrame)->Arg(60)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_frameUs >= 0)
        std::printf("\n--- HUD frame, 60 blocks: %.1f us CPU (UI layout + draw list %.1f us, %zu quads)   [< 1000 us]\n"
                    "    allocations per frame: mean %.1f, median %.0f   [steady frame: 0]\n",
                    g_frameUs, g_layoutUs, g_quads, g_allocsAvg, g_allocsMedian);
    return 0;
}
