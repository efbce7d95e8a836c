// Draws the UI: builds the frame's draw list from the active canvases and hands it to the renderer's
// screen pass, uploading glyph pages whose revision moved and the sprite atlas once. Call Submit after
// Renderer::BeginFrame and before DrawFrame. Needs a current GL context (the renderer's).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/UIDrawList.h"

namespace engine {
class Renderer;
class Texture;
class World;
}  // namespace engine

namespace engine::ui {

class Canvas;

class UIRenderer {
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Lays out every active root canvas of `world` for its screen and appends their quads in sort
    // order. No GL: tests and benchmarks call this directly. `scratch` holds the canvas list.
    static void BuildDrawList(World& world, UIDrawList& out, std::vector<Canvas*>& scratch);

    void Submit(World& world, Renderer& renderer);
    const UIDrawList& LastDrawList() const { return list_; }

private:
    const Texture* TextureFor(const UIDrawItem& item) const;
    void UploadGlyphPages();

    std::unique_ptr<Texture> shape_;
    std::unique_ptr<Texture> sprites_;
    bool spritesTried_ = false;
    std::vector<std::unique_ptr<Texture>> pages_;
    std::vector<uint32_t> revisions_;
    std::vector<Canvas*> canvases_;
    UIDrawList list_;
};

}  // namespace engine::ui
