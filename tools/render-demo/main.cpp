// Renders a board-like scene offscreen and saves it: the quickest way to see a renderer change.
//   render-demo [out.png] [width height]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/MeshData.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {
// A smiley drawn in code, to show how a face texture sits on the blocks.
Image SmileyImage(int n) {
    Image img;
    img.width = img.height = n;
    // Zeroed pixels are fully transparent, so the corners outside the face keep alpha 0. The cast
    // to size_t comes first in the product, so the multiplication isn't done in int.
    img.rgba.assign(static_cast<std::size_t>(n) * n * 4, 0);
    // Blends one colour over what the pixel already holds. Colours are stored multiplied by their
    // alpha: red 1.0 at half cover on an empty pixel gives 127 in both red and alpha. The min
    // keeps rounding from pushing alpha past what a byte holds.
    auto put = [&](int x, int y, float r, float g, float b, float a) {
        std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * n + x) * 4];
        float inv = 1 - a;
        p[0] = std::uint8_t(r * 255 * a + p[0] * inv);
        p[1] = std::uint8_t(g * 255 * a + p[1] * inv);
        p[2] = std::uint8_t(b * 255 * a + p[2] * inv);
        p[3] = std::uint8_t(std::min(255.0f, a * 255 + p[3] * inv));
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Samples at pixel centres, mapped to -1..1: with n = 256, x = 0 gives -0.996 and x =
            // 255 gives 0.996, so the drawing is symmetric.
            float u = (x + 0.5f) / n * 2 - 1, v = (y + 0.5f) / n * 2 - 1;  // v down
            float d = std::sqrt(u * u + v * v);
            // Soft edge: full cover inside, falling to 0 over the last 1/60 unit before the edge.
            // At n = 256 that is about two pixels, enough to hide the steps.
            auto cover = [](float dist, float edge) { return Clamp01((edge - dist) * 60.0f); };
            float face = cover(d, 0.62f);
            if (face > 0) put(x, y, 1.0f, 0.84f, 0.25f, face);
            float eyeL = cover(std::hypot(u + 0.22f, v + 0.15f), 0.08f);
            float eyeR = cover(std::hypot(u - 0.22f, v + 0.15f), 0.08f);
            // Distance from a circle of radius 0.34, so covering it within 0.05 draws a ring. The
            // v > 0.1 test then keeps the lower arc, which makes the smile.
            float mouthRing = std::fabs(std::hypot(u, v + 0.02f) - 0.34f);
            float mouth = v > 0.1f ? cover(mouthRing, 0.05f) : 0.0f;
            // The strongest of the three covers is blended once, over the face drawn just before;
            // the other order would paint the face over the ink.
            float ink = std::max({eyeL, eyeR, mouth});
            if (ink > 0) put(x, y, 0.35f, 0.2f, 0.1f, ink);
        }
    return img;
}
}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "render-demo.png";
    WindowOptions opt;
    opt.offscreen = true;
    opt.vsync = false;
    // Both sizes must be given; a width alone is ignored. atoi turns text that isn't a number into
    // 0.
    if (argc > 3) {
        opt.width = std::atoi(argv[2]);
        opt.height = std::atoi(argv[3]);
    }
    auto window = Window::Create(opt);
    if (!window) return 1;
    auto renderer = Renderer::Create();
    if (!renderer) return 1;
    // The viewport follows the drawable size the window reports, not the size asked for in opt.
    renderer->SetViewport(window->DrawableWidth(), window->DrawableHeight());

    Mesh cube = Mesh::Upload(BuildRoundedCube(1.0f, 0.16f, 4));
    Mesh board = Mesh::Upload(BuildBox({6.0f, 0.4f, 14.0f}));
    Mesh rail = Mesh::Upload(BuildRoundedCube(1.0f, 0.2f, 3));
    Mesh line = Mesh::Upload(BuildPlane(5.6f, 0.08f));
    Mesh ring = Mesh::Upload(BuildRing(0.55f, 0.68f, 64));
    Mesh arrow = Mesh::Upload(BuildArrow(1.6f, 0.22f, 0.6f, 0.5f));
    TexturePtr smiley = Share(Texture::FromImage(SmileyImage(256)));

    renderer->SetBackground(Material::Sky({0.36f, 0.62f, 0.98f, 1}, {0.86f, 0.93f, 1.0f, 1}));

    Camera cam = Camera::LookingAt({0, 6.6f, -7.8f}, {0, 0, 3.2f}, 52.0f);
    DirectionalLight sun;
    sun.direction = {0.45f, -1.0f, 0.35f};
    sun.shadowCenter = {0, 0, 3};
    sun.shadowRadius = 9.0f;

    // A fixed seed and fixed 1/60 s steps, not the clock, drive the particles, so two runs can be
    // compared picture to picture.
    ParticleSystem particles(42);
    particles.Emit(ParticleSettings::Burst({1.0f, 0.55f, 0.75f, 1}), {0.9f, 1.0f, 6.0f}, 40);
    particles.Emit(ParticleSettings::Confetti(), {-1.2f, 0.6f, 8.5f}, 90);
    TrailState trail;
    ParticleSettings trailLook = ParticleSettings::Trail({1, 1, 1, 0.8f});
    // Thirteen trail points from z = 0.2 to 2.36, with a step after each, so the older end of the
    // trail has aged more than the newer.
    for (int i = 0; i <= 12; ++i) {
        particles.EmitTrail(trail, trailLook, {-0.2f, 0.5f, 0.2f + i * 0.18f}, 0.15f);
        particles.Update(1.0f / 60);
    }
    // Lets the effects spread before the picture: burst and confetti end up 27 steps (0.45 s) old,
    // the last trail point 15 steps (0.25 s).
    for (int i = 0; i < 14; ++i) particles.Update(1.0f / 60);

    renderer->BeginFrame(cam, sun);
    Material boardMat = Material::Lit({0.93f, 0.91f, 0.98f, 1});
    boardMat.gloss = 0.1f;
    renderer->Submit(board, boardMat, Mat4::Translation({0, -0.2f, 3.0f}));
    Material railMat = Material::Lit({1.0f, 0.72f, 0.55f, 1});
    for (float x : {-3.2f, 3.2f}) renderer->Submit(rail, railMat, Mat4::TRS({x, 0.1f, 3.0f}, Quat::Identity(), {0.4f, 0.6f, 14.0f}));
    Material lose = Material::Unlit({0.95f, 0.35f, 0.4f, 0.8f});
    lose.blend = BlendMode::Alpha;
    // Raised 0.01 above y = 0, and the ring and arrow 0.02, so that flat shapes don't share a
    // plane and flicker against each other.
    renderer->Submit(line, lose, Mat4::Translation({0, 0.01f, 0.9f}));

    struct Block {
        Vec3 pos;
        float yaw;
        float size;
        Color color;
    };
    // In each row y is half the size, such as 0.65 for 1.3, which rests a cube centred on its
    // origin on y = 0. Keep the two in step when changing a size.
    const Block blocks[] = {
        {{0.0f, 0.5f, -1.2f}, 0, 1.0f, {0.35f, 0.75f, 1.0f, 1}},     // the block being aimed
        {{-1.6f, 0.5f, 4.0f}, 12, 1.0f, {1.0f, 0.45f, 0.45f, 1}},
        {{1.3f, 0.55f, 5.2f}, -20, 1.1f, {0.55f, 0.85f, 0.45f, 1}},
        {{-0.4f, 0.6f, 7.2f}, 35, 1.2f, {1.0f, 0.78f, 0.3f, 1}},
        {{1.8f, 0.65f, 8.6f}, 8, 1.3f, {0.75f, 0.55f, 1.0f, 1}},
        {{-1.9f, 0.5f, 9.6f}, -30, 1.0f, {1.0f, 0.5f, 0.75f, 1}},
    };
    for (const Block& b : blocks) {
        Material m = Material::Lit(b.color);
        m.texture = smiley;
        m.textureMode = TextureMode::Decal;
        m.gloss = 0.45f;
        renderer->Submit(cube, m, Mat4::TRS(b.pos, Quat::Euler(0, b.yaw, 0), Vec3::One() * b.size));
    }
    Material marker = Material::Unlit({0.3f, 0.5f, 1.0f, 0.55f});
    marker.blend = BlendMode::Alpha;
    renderer->Submit(ring, marker, Mat4::Translation({0, 0.02f, -1.2f}));
    renderer->Submit(arrow, marker, Mat4::Translation({0, 0.02f, -0.3f}));
    renderer->SubmitParticles(particles);

    // A HUD-like strip: panel, progress bar, and a clipped fill.
    UiBatch& ui = renderer->Ui();
    float w = renderer->Viewport().x;
    ui.DrawRect({w * 0.1f, 40, w * 0.8f, 56}, {1, 1, 1, 0.85f});
    ui.DrawRect({w * 0.1f + 8, 60, w * 0.8f - 16, 16}, {0.85f, 0.88f, 0.95f, 1});
    // The fill is drawn at full bar width and the clip shows 62% of it: at w = 1000, 486 of 784
    // pixels. The clip must be popped before the sprite, which lies below it and would vanish.
    ui.PushClip({w * 0.1f + 8, 60, (w * 0.8f - 16) * 0.62f, 16});
    ui.DrawRect({w * 0.1f + 8, 60, w * 0.8f - 16, 16}, {0.35f, 0.75f, 1.0f, 1});
    ui.PopClip();
    ui.DrawSprite(smiley.get(), {w * 0.1f + 10, 104, 48, 48});

    renderer->DrawFrame();
    // Saved after DrawFrame but before Swap, as a back buffer need not keep its contents once
    // swapped.
    bool ok = window->SavePng(out);
    window->Swap();
    const FrameStats& s = renderer->Stats();
    std::printf("%s: %dx%d, %d draw calls, %d meshes, %d particles, %d UI quads\n", out.c_str(),
                window->DrawableWidth(), window->DrawableHeight(), s.drawCalls, s.meshes, s.particles, s.uiQuads);
    return ok ? 0 : 1;
}
