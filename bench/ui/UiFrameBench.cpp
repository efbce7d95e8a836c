// One UI frame of a HUD-like view (about 30 elements, 8 labels) when nothing changed: layout plus the
// draw list, and a raycast under a point. Also counts heap allocations per frame (target: none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Paths.h"
#include "engine/core/World.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEventSystem.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/UIResources.h"
#include "bench/support/AllocationCounter.h"

using pdbench::g_news;

namespace {

using namespace engine::ui;

// Owns a whole view without a window: the world, the text engine and the buffers the draw list is
// built in. The constructor fills the tree through Box and Text and builds two frames, so a caller
// receives a view whose one-off work is behind it.
struct Hud {
    engine::World world;
    engine::TextEngine text;
    std::vector<Canvas*> scratch;
    UIDrawList list;
    UIEventSystem* events = nullptr;
    int elements = 0, labels = 0;

    engine::Node* Box(const char* name, engine::Vec2 pos, engine::Vec2 size, engine::Node* parent) {
        engine::Node* n = world.CreateNode(name, parent);
        n->SetLayer(5);
        n->AddComponent<RectTransform>()->SetTopLeft(pos, size);
        ++elements;
        return n;
    }
    // Goes through Box, so each label counts as an element too: the 8 labels are part of the 30
    // elements reported.
    Label* Text(const char* s, engine::Vec2 pos, engine::Vec2 size, engine::Node* parent) {
        auto* l = Box("Label", pos, size, parent)->AddComponent<Label>();
        l->SetText(s);
        l->SetFontSize(48);
        ++labels;
        return l;
    }

    Hud() {
        world.GetInput().SetScreenSize({720, 1280});
        engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
        // The font comes from the asset roots set just above, so that call has to come first; when
        // they lack it, the system's copy is loaded by its absolute path.
        engine::FontId f = engine::paths::FindAsset("Fonts/NotoSans-Regular.ttf")
                               ? text.Fonts().Load("Fonts/NotoSans-Regular.ttf")
                               : text.Fonts().LoadFile("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
        SetTextEngine(&text);
        RegisterFontChain("default", "", text.CreateChain({f}, "en"));
        events = world.CreateNode("EventSystem")->AddComponent<UIEventSystem>();
        engine::Node* root = world.CreateNode("Canvas");
        root->AddComponent<Canvas>();
        engine::Node* top = Box("Top", {40, 60}, {1000, 360}, root);
        auto* panel = top->AddComponent<Image>();
        panel->SetShape(ImageShape::Rounded);
        Text("1234", {0, 20}, {1000, 120}, top);
        Text("Best: <color=#FFEB04>16384</color>", {0, 140}, {1000, 60}, top);
        engine::Node* bar = Box("Bar", {60, 220}, {880, 40}, top);
        bar->AddComponent<Image>()->SetShape(ImageShape::Rounded);
        Box("Fill", {0, 0}, {880, 40}, bar)->AddComponent<Image>()->SetFillAmount(0.4f);
        Text("1", {0, 270}, {80, 60}, top);
        Text("2", {920, 270}, {80, 60}, top);
        // Slots start at x = 60, 190 and so on up to 840; at 110 wide they leave gaps of 20, and
        // the last ends at 950.
        for (int i = 0; i < 7; ++i) {
            engine::Node* slot = Box("Slot", {60.0f + i * 130, 1500}, {110, 110}, root);
            slot->AddComponent<Image>()->SetShape(ImageShape::Circle);
            Box("Emoji", {10, 10}, {90, 90}, slot)->AddComponent<Image>()->SetRaycastTarget(false);
        }
        const char* names[] = {"Settings", "Replay", "Home", "Bomb", "Combine"};
        for (int i = 0; i < 5; ++i) {
            engine::Node* b = Box(names[i], {40.0f + i * 210, 1700}, {190, 160}, root);
            b->AddComponent<Image>()->SetShape(ImageShape::Rounded);
            b->AddComponent<Button>()->SetOnClickName("OnTest");
            if (i >= 3) Text("x3", {0, 100}, {190, 60}, b);
        }
        Text("Drag to aim, release to launch", {0, 1400}, {1080, 80}, root);
        Text("Level 3", {40, 440}, {400, 60}, root);
        UIRenderer::BuildDrawList(world, list, scratch);  // first frame: shaping and glyphs
        UIRenderer::BuildDrawList(world, list, scratch);
    }
    // Members are destroyed in reverse order, text before world, so the global pointer is cleared
    // here while the engine it names still exists, and the labels in world cannot reach it
    // afterwards.
    ~Hud() {
        SetTextEngine(nullptr);
        ClearFontChains();
    }
};

Hud& TheHud() {
    // Built on the first call and shared by both benchmarks, ahead of their loops, so neither
    // times the set-up. The pointer is never deleted, so the destructor does not run at exit.
    static Hud* hud = new Hud();
    return *hud;
}

void BM_UiFrameUnchanged(benchmark::State& state) {
    Hud& hud = TheHud();
    long allocs = 0;
    // Shaping done while the view was built is already in this count; only the difference is
    // reported, so 8 before and 8 after would give 0 shapes per frame.
    uint64_t shapes = hud.text.ShapeCount();
    for (auto _ : state) {
        // Read right around the build, so allocations by the benchmark loop itself stay out of the
        // sum.
        long before = g_news.load();
        UIRenderer::BuildDrawList(hud.world, hud.list, hud.scratch);
        allocs += g_news.load() - before;
        benchmark::DoNotOptimize(hud.list.items.data());
    }
    state.counters["elements"] = hud.elements;
    state.counters["labels"] = hud.labels;
    state.counters["quads"] = double(hud.list.Size());
    state.counters["allocs/frame"] = double(allocs) / double(state.iterations());
    state.counters["shapes/frame"] = double(hud.text.ShapeCount() - shapes) / double(state.iterations());
}
BENCHMARK(BM_UiFrameUnchanged);

void BM_UiRaycast(benchmark::State& state) {
    Hud& hud = TheHud();
    std::vector<UIRaycastHit> hits;
    // Room is made before counting starts, so up to 32 hits fit without the vector growing and
    // showing up as an allocation.
    hits.reserve(32);
    long allocs = 0;
    for (auto _ : state) {
        long before = g_news.load();
        hud.events->RaycastAll({360, 1160}, hits);  // over the bomb button
        allocs += g_news.load() - before;
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = double(hits.size());
    state.counters["allocs/query"] = double(allocs) / double(state.iterations());
}
BENCHMARK(BM_UiRaycast);

}  // namespace

BENCHMARK_MAIN();
