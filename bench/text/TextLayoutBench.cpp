// Cost of a label: served from the layout cache vs shaped afresh, per script.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Paths.h"
#include "engine/text/TextEngine.h"

namespace {

// Measures how long the text engine takes to lay out a label in Latin, Arabic or Chinese, chosen
// by the benchmark argument 0, 1 or 2. One Setup, created on first use through S(), holds the
// engine and a font chain per script for all benchmarks, so cached layouts and glyphs carry over
// between them. Each benchmark therefore first brings the engine into the state it wants: filled,
// cleared or fully reset.
struct Setup {
    engine::TextEngine text;
    engine::FontChainId latin = 0, arabic = 0, chinese = 0;
    Setup() {
        engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
        auto l = text.Fonts().Load("Fonts/NotoSans-Regular.ttf");
        latin = text.CreateChain({l}, "en");
        arabic = text.CreateChain({text.Fonts().Load("Fonts/NotoNaskhArabic-Regular.ttf"), l}, "ar");
        chinese = text.CreateChain({text.Fonts().Load("Fonts/DroidSansFallback.ttf"), l}, "zh-Hans");
    }
};

Setup& S() {
    static Setup s;
    return s;
}

const char* Sample(int which) {
    switch (which) {
        case 1: return "أفضل نتيجة: 4096 نقطة، استمر في اللعب";
        case 2: return "最高分: 4096 获得新的表情符号，继续游戏吧。";
        default: return "Best score: <color=#FFEB04>4096</color> keep on playing";
    }
}

engine::TextStyle StyleFor(int which) {
    engine::TextStyle s;
    // The first call builds the shared Setup, and the benchmarks call this before their loop, so
    // font loading is not timed.
    s.chain = which == 1 ? S().arabic : which == 2 ? S().chinese : S().latin;
    s.pixelSize = 50;
    s.maxWidth = 600;
    return s;
}

void BM_LayoutCached(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const auto style = StyleFor(which);
    // Fills the cache, so the timed calls can be served from it. The reshapes counter shows
    // whether they were: it stays 0 unless something was shaped again.
    S().text.Layout(style, Sample(which));
    const uint64_t shapes = S().text.ShapeCount();
    for (auto _ : state) benchmark::DoNotOptimize(S().text.Layout(style, Sample(which)));
    state.counters["reshapes"] = static_cast<double>(S().text.ShapeCount() - shapes);
}
BENCHMARK(BM_LayoutCached)->Arg(0)->Arg(1)->Arg(2);

// Glyphs are already in the atlas: this is bidi, fallback, shaping and placement.
void BM_LayoutFresh(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const auto style = StyleFor(which);
    S().text.Layout(style, Sample(which));
    for (auto _ : state) {
        // Clearing is inside the timed loop, so its cost is part of the figure.
        S().text.ClearCache();
        benchmark::DoNotOptimize(S().text.Layout(style, Sample(which)));
    }
}
BENCHMARK(BM_LayoutFresh)->Arg(0)->Arg(1)->Arg(2);

// The world-space score label: a new "+N" every merge.
void BM_ScoreLabelNewValue(benchmark::State& state) {
    engine::TextStyle style = StyleFor(0);
    style.maxWidth = 0;
    style.outlinePx = 3;
    int n = 0;
    std::string label;
    for (auto _ : state) {
        // Runs through "+2", "+4" up to "+1048576" and starts over after 20 labels. The cache is
        // cleared each time, or the second round would find its labels there. Building the string
        // is timed too.
        label = "+" + std::to_string(2 << (n++ % 20));
        S().text.ClearCache();
        benchmark::DoNotOptimize(S().text.Layout(style, label));
    }
}
BENCHMARK(BM_ScoreLabelNewValue);

// First use of a script at a size: rasterising every glyph into an empty atlas.
void BM_LayoutColdAtlas(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const auto style = StyleFor(which);
    for (auto _ : state) {
        // The reset is repeated for each iteration, as the layout that follows fills the atlas
        // again.
        S().text.Reset();
        benchmark::DoNotOptimize(S().text.Layout(style, Sample(which)));
    }
}
BENCHMARK(BM_LayoutColdAtlas)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
