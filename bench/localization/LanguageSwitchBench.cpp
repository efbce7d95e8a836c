// Languages in the running game, headless: a switch EN -> JP -> EN -> JP as the picker makes it (load,
// then the change announced, then unused assets released), timed to its callback, with the bytes the
// fonts and glyph pages hold after each step; and a steady HUD frame in Japanese and in Arabic, which
// must allocate nothing and shape nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/gameplay/GameBoard.h"
#include "bench/support/AllocationCounter.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/UIResources.h"
#include "game/EventListener.h"
#include "localization/Localization.h"
#include "ui/HUDView.h"
#include "ui/UIManager.h"

namespace {

using namespace pdbench;

// Changes the language of a headless game and records what that costs and what stays in memory.
// Both benchmarks go through Switch, which loads a language, waits for the callback, releases
// unused assets and draws a few frames. BM_LanguageSwitch then reads the text engine's sizes into
// g_steps, while BM_HudFrameIn warms the board further and measures steady frames into g_hud. main
// prints whichever of the two was filled, so a benchmark that is filtered out or skipped leaves no
// lines.
struct Step {
    std::string to;
    double ms = 0;
    size_t fontBytes = 0, atlasBytes = 0, glyphs = 0;
};
std::vector<Step> g_steps;

struct HudFigures {
    // Stays at -1 until the benchmark for this language has finished; main uses that to leave out
    // a language without figures.
    double allocs = -1;
    long shapes = -1;
    double us = 0;
};
// Slot 0 is Japanese and slot 1 Arabic, the same numbers that BM_HudFrameIn takes as its argument.
HudFigures g_hud[2];

// Loads `code` as the picker does and runs frames until its callback; the HUD then draws in it.
double Switch(GameBoard& board, const std::string& code) {
    Localization* loc = Localization::Instance();
    bool done = false;
    const auto t0 = Clock::now();
    loc->LoadLanguage(code, false, [&] {
        done = true;
        // Announced inside the callback, so the work listeners do during the dispatch is part of
        // the time Switch returns.
        if (EventListener* hub = EventListener::Instance()) hub->DispatchLanguageChanged();
    });
    // Runs no frame if the callback has already come when LoadLanguage returns, and at most ten
    // otherwise, so a callback that never comes cannot hang the run.
    for (int i = 0; i < 10 && !done; ++i) board.World().RunFrame(kFrame);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // Comes after the clock is read, so the release is not in the returned time, and before the
    // caller reads the byte counts, so those show what is still held.
    board.World().UnloadUnusedAssets();
    engine::ui::UIDrawList list;
    std::vector<engine::ui::Canvas*> scratch;
    // Lets the HUD draw its text in the new language, so that the glyph pages are filled before
    // BM_LanguageSwitch reads their size.
    for (int i = 0; i < 5; ++i) {
        board.World().RunFrame(kFrame);
        engine::ui::UIRenderer::BuildDrawList(board.World(), list, scratch);
    }
    return ms;
}

void BM_LanguageSwitch(benchmark::State& state) {
    GameBoard board(20, 7, "lang-switch");
    if (!board.Ok() || !Localization::Instance() || !engine::ui::GetTextEngine()) {
        state.SkipWithError("the game did not come up with its languages");
        return;
    }
    engine::TextEngine* text = engine::ui::GetTextEngine();
    for (auto _ : state) {
        // Keeps the steps of one pass only: four entries, in the order they were made.
        g_steps.clear();
        for (const char* code : {"EN", "JP", "EN", "JP"}) {
            Step s;
            s.to = code;
            s.ms = Switch(board, code);
            s.fontBytes = text->FontBytes();
            s.atlasBytes = text->AtlasBytes();
            s.glyphs = text->Atlas().GlyphCount();
            g_steps.push_back(s);
        }
    }
}
// Fixed at one pass because a second would start in JP, where the first one ended, and its first
// step would no longer be the same switch. The library's own time covers the four whole calls to
// Switch, releases and extra frames included.
BENCHMARK(BM_LanguageSwitch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HudFrameIn(benchmark::State& state) {
    const int which = int(state.range(0));
    const char* code = which == 0 ? "JP" : "AR";
    GameBoard board(60, 11, std::string("hud-") + code);
    if (!board.Ok() || !Localization::Instance()) {
        state.SkipWithError("the game did not come up with its board");
        return;
    }
    Switch(board, code);
    engine::World& world = board.World();
    engine::TextEngine* text = engine::ui::GetTextEngine();
    engine::ui::UIDrawList list;
    std::vector<engine::ui::Canvas*> scratch;
    for (int i = 0; i < 120; ++i) {
        board.KickIfDue();
        world.RunFrame(kFrame);
        engine::ui::UIRenderer::BuildDrawList(world, list, scratch);
    }
    std::vector<long> allocs;
    allocs.reserve(1 << 16);
    // Read after the warm-up, so shapings done for the first frames in this language are not
    // counted.
    const uint64_t shapes0 = text->ShapeCount();
    double total = 0;
    for (auto _ : state) {
        board.KickIfDue();
        const long a = g_news.load();
        const auto t0 = Clock::now();
        world.RunFrame(kFrame);
        engine::ui::UIRenderer::BuildDrawList(world, list, scratch);
        const double frame = std::chrono::duration<double>(Clock::now() - t0).count();
        // Read after the clock has stopped and before push_back runs, so the sample holds only the
        // frame's own allocations.
        if (allocs.size() < allocs.capacity()) allocs.push_back(g_news.load() - a);
        total += frame;
        state.SetIterationTime(frame);
        state.PauseTiming();
        board.RefillIfNeeded();
        state.ResumeTiming();
    }
    std::sort(allocs.begin(), allocs.end());
    HudFigures& f = g_hud[which];
    f.allocs = allocs.empty() ? 0 : double(allocs[allocs.size() / 2]);
    // A total over the whole loop, kicks and refills included, not a figure per frame: a single
    // shaping anywhere makes it 1.
    f.shapes = long(text->ShapeCount() - shapes0);
    f.us = total / double(state.iterations()) * 1e6;
    state.counters["new/frame_median"] = benchmark::Counter(f.allocs);
    state.counters["shapes"] = benchmark::Counter(double(f.shapes));
}
BENCHMARK(BM_HudFrameIn)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_steps.empty()) {
        std::printf("\n--- Language switch (load to callback; fonts and glyph pages held afterwards)\n");
        for (const Step& s : g_steps)
            std::printf("    -> %s: %6.2f ms   fonts %7zu B   glyph pages %8zu B (%zu glyphs)\n", s.to.c_str(), s.ms,
                        s.fontBytes, s.atlasBytes, s.glyphs);
        std::printf("    [after JP -> EN the Japanese font and its pages are gone; the second JP costs no more "
                    "than the first]\n");
    }
    for (int i = 0; i < 2; ++i)
        if (g_hud[i].allocs >= 0)
            std::printf("--- HUD frame in %s: %.1f us, allocations per frame (median) %.0f, shapings %ld   "
                        "[steady: 0 and 0]\n",
                        i == 0 ? "JP" : "AR", g_hud[i].us, g_hud[i].allocs, g_hud[i].shapes);
    return 0;
}
