// Draws one frame in passes: shadow map, background gradient, opaque lit meshes, transparent meshes,
// particles, then the 2D screen pass. Needs a current GL context (a Window's); headless runs make none.
//
//   renderer->SetViewport(w, h);
//   renderer->BeginFrame(camera, light);
//   renderer->Submit(cubeMesh, blockMaterial, model);   // any number
//   renderer->SubmitParticles(particles);
//   renderer->Ui().DrawSprite(...);
//   renderer->DrawFrame();                              // or the Draw* passes one by one, in order
//   window->Swap();
#pragma once

#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/Texture.h"
#include "engine/render/UiBatch.h"

namespace engine {

struct RendererOptions {
    int shadowMapSize = 2048;  // 0 turns shadows off
};

struct FrameStats {
    int drawCalls = 0;
    int meshes = 0;
    int particles = 0;
    int uiQuads = 0;
};

class Renderer {
public:
    // Nothing (and a log line) when no GL context is current.
    static std::unique_ptr<Renderer> Create(const RendererOptions& options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The framebuffer size in pixels; the UI pass uses the same pixels.
    void SetViewport(int width, int height);
    // The 2D pass draws in the rectangle (x, y from the top-left, width x height) of a framebuffer of the
    // target size; the background and the scene fill the whole target, the scene with the camera's
    // vertical view, so the rectangle shows what a target of its own size would. Viewport() is its size.
    void SetViewport(int x, int y, int width, int height, int targetWidth, int targetHeight);
    Vec2 Viewport() const { return {float(width_), float(height_)}; }
    // The full-screen gradient behind everything (Sky or Gradient material); none clears to the clear colour.
    void SetBackground(const Material& sky) { background_ = sky; hasBackground_ = true; }
    void ClearBackground() { hasBackground_ = false; }
    void SetClearColor(Color c) { clearColor_ = c; }

    void BeginFrame(const Camera& camera, const DirectionalLight& light);
    // `mesh` must outlive the frame; the material is copied.
    void Submit(const Mesh& mesh, const Material& material, const Mat4& model);
    void SubmitParticles(const ParticleSystem& system);
    UiBatch& Ui() { return ui_; }

    // The passes, in the order they must run. DrawFrame runs all of them.
    void DrawShadows();
    void DrawBackground();
    void DrawOpaque();
    void DrawTransparent();
    void DrawParticles();
    void DrawUi();
    void DrawFrame();

    const FrameStats& Stats() const { return stats_; }
    const DrawList& List() const { return list_; }
    // Shared stand-ins for a missing texture.
    const Texture& WhiteTexture() const { return white_; }
    bool ShadowsAvailable() const { return shadowMap_.Valid(); }
    // Remakes the shadow map at this size; 0 turns shadows off.
    void SetShadowMapSize(int size);
    int ShadowMapSize() const { return shadowMap_.Size(); }

private:
    Renderer() = default;
    bool Init(const RendererOptions& options);
    void Finish();
    void DrawItems(const std::vector<std::uint32_t>& order, bool transparent);
    struct LitProgram {
        Shader shader;
        int viewProj, model, normalMatrix, lightViewProj, uvRect, color, texture, shadowMap, textureMode,
            receiveShadows, toLight, lightColor, ambientSky, ambientGround, cameraPos, gloss, shadowStrength,
            shadowSoftness, shadowTexel, colorTop, colorBottom;
        void Locate();
    };

    int width_ = 1, height_ = 1;
    int originX_ = 0, originY_ = 0;  // GL's: from the bottom-left
    int targetWidth_ = 1, targetHeight_ = 1;
    Color clearColor_{0.5f, 0.6f, 0.8f, 1};
    Material background_;
    bool hasBackground_ = false;
    Camera camera_;
    DirectionalLight light_;
    Mat4 viewProj_, lightViewProj_;
    bool finished_ = false;
    bool shadowsDrawn_ = false;

    DrawList list_;
    UiBatch ui_;
    FrameStats stats_;

    LitProgram lit_, unlit_, gradient_, background_prog_;
    Shader depth_, particle_, uiProg_;
    int depthViewProj_ = -1, depthModel_ = -1;
    int particleViewProj_ = -1, particleModel_ = -1;
    int uiViewProj_ = -1, uiModel_ = -1, uiTexture_ = -1, uiOutline_ = -1, uiMode_ = -1;

    ShadowMap shadowMap_;
    Texture white_;
    unsigned emptyVao_ = 0;
    unsigned particleVao_ = 0, particleVbo_ = 0, quadIbo_ = 0;
    int quadIboCapacity_ = 0;  // quads
    unsigned uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
};

}  // namespace engine
