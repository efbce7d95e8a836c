// CPU cost of building a frame's draw list, and a whole frame drawn offscreen at phone size.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "engine/render/MsaaTarget.h"
#include "engine/render/DrawList.h"
#include "engine/render/MeshData.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

// Measures rendering work in three portions: filling a draw list with no window or GL context,
// advancing 200 particles, and drawing complete frames through a real renderer. The scene comes
// from CubeAt and TwoHundredParticles, which use fixed numbers and a fixed seed, so runs can be
// compared. CubeAt lays cubes out six to a row with a varied turn: cube 8 is in column 2 of row 1,
// at x = -0.5 and z = 1.1, turned by 136 % 90 = 46 degrees.
Mat4 CubeAt(int i) {
    return Mat4::TRS({float(i % 6) - 2.5f, 0.5f, float(i / 6) * 1.1f}, Quat::Euler(0, float(i * 17 % 90), 0),
                     Vec3::One());
}

ParticleSystem TwoHundredParticles() {
    ParticleSystem ps(11);
    ps.Emit(ParticleSettings::Burst({1, 0.5f, 0.7f, 1}), {0, 1, 4}, 100);
    ps.Emit(ParticleSettings::Confetti(), {0, 1, 6}, 100);
    ps.Update(0.016f);
    return ps;
}

// Submit N cubes with their own material instances plus 200 particles, then sort and build quads.
void BM_DrawListBuild(benchmark::State& state) {
    const int cubes = static_cast<int>(state.range(0));
    Mesh mesh;  // never drawn here
    ParticleSystem ps = TwoHundredParticles();
    Material mats[6];
    // The factors keep each colour channel between 0 and 1 for all six: the last is (1, 0.5,
    // 0.25).
    for (int i = 0; i < 6; ++i) mats[i] = Material::Lit({0.2f * i, 0.5f, 1 - 0.15f * i, 1});
    Camera cam = Camera::LookingAt({0, 6.6f, -7.8f}, {0, 0, 3.2f}, 52);
    // Lives outside the loop, so later iterations can reuse whatever storage the list keeps, as a
    // running game would.
    DrawList list;
    for (auto _ : state) {
        list.Begin(cam, {540, 960});
        for (int i = 0; i < cubes; ++i) list.Submit(mesh, mats[i % 6], CubeAt(i));
        list.SubmitParticles(ps);
        list.Finish();
        benchmark::DoNotOptimize(list.ParticleVertices().data());
    }
    state.counters["particles"] = list.ParticleCount();
}
BENCHMARK(BM_DrawListBuild)->Arg(60)->Arg(120)->Unit(benchmark::kMicrosecond);

void BM_ParticleUpdate200(benchmark::State& state) {
    ParticleSystem ps = TwoHundredParticles();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from the same state. Updating ps itself would age the particles by
        // 0.016 s every time, and the work measured would drift with the iteration count. The copy
        // is made while the clock is paused.
        ParticleSystem fresh = ps;
        state.ResumeTiming();
        fresh.Update(0.016f);
        benchmark::DoNotOptimize(fresh.Data());
    }
}
BENCHMARK(BM_ParticleUpdate200)->Unit(benchmark::kMicrosecond);

// A whole frame on the offscreen driver (llvmpipe here: the GPU work is CPU work), finished with glFinish.
void BM_FullFrame540x960(benchmark::State& state) {
    WindowOptions opt;
    opt.offscreen = true;
    opt.vsync = false;
    opt.msaaSamples = static_cast<int>(state.range(1));
    auto window = Window::Create(opt);
    RendererOptions ro;
    ro.shadowMapSize = static_cast<int>(state.range(2));
    // The renderer needs the window's GL context, so it is not attempted without a window. It is
    // declared after the window, as are the meshes, so all of them are destroyed while the context
    // still exists.
    std::unique_ptr<Renderer> renderer = window ? Renderer::Create(ro) : nullptr;
    if (!renderer) {
        state.SkipWithError("no GL context (offscreen driver)");
        return;
    }
    renderer->SetViewport(window->DrawableWidth(), window->DrawableHeight());
    renderer->SetBackground(Material::Sky({0.36f, 0.62f, 0.98f, 1}, {0.86f, 0.93f, 1.0f, 1}));
    Mesh cube = Mesh::Upload(BuildRoundedCube(1.0f, 0.16f, 4));
    Mesh board = Mesh::Upload(BuildBox({6, 0.4f, 14}));
    ParticleSystem ps = TwoHundredParticles();
    Camera cam = Camera::LookingAt({0, 6.6f, -7.8f}, {0, 0, 3.2f}, 52);
    DirectionalLight sun;
    sun.shadowCenter = {0, 0, 3};
    Material boardMat = Material::Lit({0.93f, 0.91f, 0.98f, 1});
    Material cubeMat = Material::Lit({1, 0.5f, 0.5f, 1});
    const int cubes = static_cast<int>(state.range(0));
    // Multisampled frames are drawn into a buffer of their own and resolved, as the game draws them.
    MsaaTarget msaa;
    const int samples = static_cast<int>(state.range(1));
    for (auto _ : state) {
        msaa.Begin(window->DrawableWidth(), window->DrawableHeight(), samples);
        renderer->BeginFrame(cam, sun);
        renderer->Submit(board, boardMat, Mat4::Translation({0, -0.2f, 3}));
        for (int i = 0; i < cubes; ++i) renderer->Submit(cube, cubeMat, CubeAt(i));
        renderer->SubmitParticles(ps);
        renderer->Ui().DrawRect({54, 40, 432, 56}, {1, 1, 1, 0.85f});
        renderer->DrawFrame();
        msaa.Resolve();
        // GL calls may return before their work is done. Waiting here, after the resolve, puts the
        // whole frame inside the iteration that issued it.
        glFinish();
        window->Swap();
    }
    // Set once after the loop, from the renderer's statistics as they then stand.
    state.counters["drawCalls"] = renderer->Stats().drawCalls;
}
// Arguments: cubes, MSAA samples, shadow-map size.
BENCHMARK(BM_FullFrame540x960)->Args({60, 4, 2048})->Args({120, 4, 2048})->Args({60, 0, 2048})->Args({60, 0, 1024})->Args({60, 0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
