// Puts the scene on screen once per frame (the World's render step): the main camera and light, every
// enabled MeshRenderer, ParticleEffect and WorldLabel, then the UI hook so views draw over the scene.
// Made only when there is a window; headless runs never create one.
//
//   auto scene = engine::SceneRenderer::Create(world, *window);
//   scene->SetUiDrawHook([&](engine::Renderer& r) { uiAdapter.Draw(r.Ui()); });
//   scene->RequestScreenshot("shot.png");   // written at the end of the next frame
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/MsaaTarget.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/text/TextEngine.h"

namespace engine {

class WorldLabel;

struct SceneRendererOptions {
    RendererOptions renderer;
    bool swapBuffers = true;  // tools that read the frame themselves turn it off
    std::string labelFallbackFont = "Fonts/NotoSans-Regular.ttf";
    // What fills the frame while no camera is on (views alone, beside a play area included).
    Color clearColor{0.5f, 0.6f, 0.8f, 1};
};

class SceneRenderer final : public System {
public:
    using UiDrawHook = std::function<void(Renderer&)>;

    // Nothing (and a log line) when no renderer can be made on the window's context.
    static std::unique_ptr<SceneRenderer> Create(World& world, Window& window, const SceneRendererOptions& options = {});
    ~SceneRenderer() override;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    void Render() override;

    // Runs after the scene and the world labels are queued, before the frame is drawn.
    void SetUiDrawHook(UiDrawHook hook) { uiHook_ = std::move(hook); }
    // Saves the next frame as a PNG (read back before the swap).
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
    bool ScreenshotPending() const { return !screenshotPath_.empty(); }
    // Whether the last requested screenshot was written.
    bool LastScreenshotOk() const { return lastScreenshotOk_; }

    // How long the last frame kept the loop busy, from a loop that runs on the real clock: the quality
    // (shadow map, multisampling) follows it. `room` leaves out time spent only waiting (vsync). Frames
    // never reported keep the best quality, so fixed-clock runs and pictures are always drawn alike.
    void FrameSpent(double seconds, double room);
    // For a loop that will report its frames: start at the cheapest quality and climb while there is
    // room. The first frames (the splash) then cost little, and a slow machine never pays for more.
    void StartAdaptiveQuality();
    const RenderQuality& Quality() const { return quality_; }

    Renderer& GetRenderer() { return *renderer_; }
    Window& GetWindow() { return window_; }
    // World labels lay out through this engine; the UI toolkit may hand in its own to share glyphs.
    TextEngine& Text() { return text_ ? *text_ : ownText_; }
    void SetTextEngine(TextEngine* shared);

    // Where a node is drawn this frame: a dynamic body that interpolates is drawn at its interpolated
    // pose (and its children with it); everything else at the node's world pose.
    Mat4 DrawMatrix(const Node& node, float alpha) const;

private:
    SceneRenderer(World& world, Window& window, std::unique_ptr<Renderer> renderer, const SceneRendererOptions& options);

    const Mesh* MeshFor(MeshRenderer& r);
    void DrawLabels(const Camera& camera, Vec2 viewport);
    FontChainId ChainFor(const std::string& font);
    void SyncGlyphPages();
    void ReleaseGlyphPages();

    World& world_;
    Window& window_;
    std::unique_ptr<Renderer> renderer_;
    SceneRendererOptions options_;
    uint64_t id_;
    UiDrawHook uiHook_;
    std::string screenshotPath_;
    bool lastScreenshotOk_ = false;

    std::vector<std::pair<MeshShape, std::unique_ptr<Mesh>>> meshes_;
    Material scratch_;

    TextEngine ownText_;
    TextEngine* text_ = nullptr;
    std::unordered_map<std::string, FontChainId> chains_;
    bool loggedNoFont_ = false;
    std::vector<std::unique_ptr<Texture>> pages_;
    std::vector<uint32_t> pageRevisions_;
    RenderQuality quality_;
    MsaaTarget msaa_;
    bool qualityLogged_ = false;
};

}  // namespace engine
