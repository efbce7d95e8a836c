// The debug view's log rebuild with a full console log (512 entries of every type): time per
// rebuild, and heap allocations per rebuild once warm. Each iteration first logs one new line (not
// timed), so every rebuild has new text to build and hand to the label. Goal: 0 allocations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/console/LogBuffer.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/text/TextEngine.h"
#include "engine/core/World.h"
#include "engine/ui/Label.h"
#include "game/DebugView.h"

namespace {

using engine::console::LogBuffer;
using engine::console::LogType;
using Clock = std::chrono::steady_clock;

// Results that outlive the benchmark functions, for the summary in main. The -1 means not
// measured, for example when a command-line filter left the benchmark out; zero can't serve, since
// 0 allocations is a real result.
double g_us = -1, g_allocsMean = -1, g_allocsMax = -1, g_layoutMs = -1;
size_t g_chars = 0;

// The text depends on i alone, so repeated runs log the same lines. The tail is 20 to 79
// characters long: for i = 2 the tag is [SoundSystem] and 74 % 60 = 14 gives 34 x's.
std::string Line(int i) {
    static const char* kTags[] = {"[Level]", "[UI]", "[SoundSystem]", "[Orvex]", "[Debug]"};
    std::string s = std::string(kTags[i % 5]) + " line " + std::to_string(i) + " of the log";
    s.append(size_t(20 + (i * 37) % 60), 'x');
    return s;
}

void BM_UpdateLog(benchmark::State& state) {
    engine::World world;
    engine::Node* node = world.CreateNode("DebugView");
    auto* label = world.CreateNode("LogText", node)->AddComponent<engine::ui::Label>();
    auto* view = node->AddComponent<DebugView>();
    view->logText = label;
    LogBuffer& log = LogBuffer::Shared();
    // The buffer is shared by the whole process, so entries left by earlier code would otherwise
    // be mixed in.
    log.Clear();
    static const LogType kTypes[] = {LogType::Message, LogType::Warning, LogType::Error, LogType::Input,
                                     LogType::ShellMessage, LogType::Exception, LogType::Assert};
    int n = 0;
    // n is not reset after the fill, so each later line carries a new number and differs from
    // those before it.
    for (; n < int(LogBuffer::kCapacity); ++n) log.Append(kTypes[n % 7], Line(n));
    for (int i = 0; i < 50; ++i) {  // warm: the builder's and the label's capacity
        log.Append(kTypes[n % 7], Line(n));
        ++n;
        view->UpdateLog();
    }
    std::vector<long> allocs;
    // Room for at least 65,536 samples, taken before timing. The push below stops at capacity
    // instead of growing, so in a longer run the mean and maximum cover the first samples while
    // the time covers every iteration.
    allocs.reserve(1 << 16);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.Append(kTypes[n % 7], Line(n));
        ++n;
        state.ResumeTiming();
        // Read after the append, whose own string allocations therefore stay out of the
        // difference.
        const long a = pdbench::g_news.load();
        const auto t0 = Clock::now();
        view->UpdateLog();
        const auto t1 = Clock::now();
        if (allocs.size() < allocs.capacity()) allocs.push_back(pdbench::g_news.load() - a);
        const double dt = std::chrono::duration<double>(t1 - t0).count();
        total += dt;
        state.SetIterationTime(dt);
        benchmark::DoNotOptimize(label->Text().data());
    }
    // The library may call this function several times with rising iteration counts; each call
    // overwrites the figures, so the summary shows the last one.
    g_us = total / double(state.iterations()) * 1e6;
    long sum = 0;
    for (long v : allocs) sum += v;
    g_allocsMean = allocs.empty() ? 0 : double(sum) / double(allocs.size());
    g_allocsMax = allocs.empty() ? 0 : double(*std::max_element(allocs.begin(), allocs.end()));
    g_chars = view->BuiltText().size();
    state.counters["new/rebuild"] = benchmark::Counter(g_allocsMean);
    state.counters["chars"] = benchmark::Counter(double(g_chars));
    log.Clear();
}
BENCHMARK(BM_UpdateLog)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// What the label then does with the rebuilt text when the console is shown: shaping and placing a
// full log (Latin font, 34 units on a 1080-wide screen), new text every time.
void BM_LogLayout(benchmark::State& state) {
    // Needed before the font is loaded by its relative path.
    engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
    engine::TextEngine text;
    engine::TextStyle style;
    style.chain = text.CreateChain({text.Fonts().Load("Fonts/NotoSans-Regular.ttf")}, "en");
    style.pixelSize = 34;
    style.maxWidth = 990;
    style.richText = true;
    engine::World world;
    engine::Node* node = world.CreateNode("DebugView");
    auto* view = node->AddComponent<DebugView>();
    LogBuffer& log = LogBuffer::Shared();
    log.Clear();
    int n = 0;
    // Every third entry is a warning: n = 0, 3, 6 and so on.
    for (; n < int(LogBuffer::kCapacity); ++n) log.Append(n % 3 ? LogType::Message : LogType::Warning, Line(n));
    // This view gets no label here; the benchmark takes the text from BuiltText and lays it out
    // itself.
    view->UpdateLog();
    text.Layout(style, view->BuiltText());  // glyphs into the atlas
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.Append(LogType::Message, Line(n++));
        view->UpdateLog();
        text.ClearCache();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        // The result lives to the end of the loop body, so releasing it falls after the second
        // clock reading.
        auto layout = text.Layout(style, view->BuiltText());
        const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
        total += dt;
        state.SetIterationTime(dt);
        benchmark::DoNotOptimize(layout.get());
    }
    g_layoutMs = total / double(state.iterations()) * 1e3;
    log.Clear();
}
BENCHMARK(BM_LogLayout)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the summary can follow the runs, once the globals
// are filled.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_us >= 0)
        std::printf("\n--- Debug log rebuild, 512 entries (%zu characters): %.1f us per rebuild\n"
                    "    allocations per warm rebuild: mean %.2f, max %.0f   [goal: 0]\n",
                    g_chars, g_us, g_allocsMean, g_allocsMax);
    if (g_layoutMs >= 0)
        std::printf("    laying the rebuilt log out in its label (console shown): %.2f ms\n", g_layoutMs);
    return 0;
}
