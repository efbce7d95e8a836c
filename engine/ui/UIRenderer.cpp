/*
 * Flattens the active canvases into one list of quads and replays it into the renderer's UI batch.
 * Submit makes the shape and sprite textures when first possible, builds the list, uploads changed
 * glyph pages and then draws. The list stays in window pixels and is scaled to the viewport only
 * as it is drawn.
 */
#include "engine/ui/UIRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/text/EmojiAtlas.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIResources.h"
#include "engine/ui/UIShapes.h"

namespace engine::ui {

UIRenderer::UIRenderer() {
    canvases_.reserve(16);
    list_.items.reserve(1024);
}
// Defined here because the header only forward-declares Texture, and destroying the unique_ptr
// members needs the full type.
UIRenderer::~UIRenderer() = default;

void UIRenderer::BuildDrawList(World& world, UIDrawList& out, std::vector<Canvas*>& scratch) {
    out.Clear();
    Canvas::Collect(world, scratch);
    const Vec2 screen = world.GetInput().ScreenSize();
    for (Canvas* c : scratch) {
        c->Rebuild(screen);
        out.items.insert(out.items.end(), c->Draws().items.begin(), c->Draws().items.end());
    }
}

// pages_ and revisions_ run parallel to the atlas pages, by index. A new page is uploaded whole; a
// known one only when its revision differs from the stored one.
void UIRenderer::UploadGlyphPages() {
    TextEngine* text = GetTextEngine();
    if (!text) return;
    GlyphAtlas& atlas = text->Atlas();
    for (size_t i = 0; i < atlas.PageCount(); ++i) {
        const AtlasPage& page = atlas.Page(i);
        if (i >= pages_.size()) {
            pages_.push_back(std::make_unique<Texture>(Texture::CreateR8(page.width, page.height)));
            revisions_.push_back(0);
            pages_.back()->UpdateR8(0, 0, page.width, page.height, page.pixels.data());
            revisions_.back() = page.revision;
            atlas.MarkUploaded(i);
            continue;
        }
        if (revisions_[i] == page.revision) continue;
        AtlasRect d = page.dirty;
        // The revision moved but no dirty area is given, so the whole page is sent.
        if (d.Empty()) d = {0, 0, page.width, page.height};
        // Points at the first dirty texel, one byte each, with the page width as row stride. For
        // d.x = 10, d.y = 2 and a width of 512 the offset is 2 * 512 + 10 = 1034.
        pages_[i]->UpdateR8(d.x, d.y, d.w, d.h, page.pixels.data() + size_t(d.y) * size_t(page.width) + size_t(d.x),
                            page.width);
        revisions_[i] = page.revision;
        atlas.MarkUploaded(i);
    }
}

const Texture* UIRenderer::TextureFor(const UIDrawItem& item) const {
    switch (item.texture) {
        case UITexture::White: return nullptr;
        case UITexture::Shape: return shape_.get();
        case UITexture::Sprites: return sprites_.get();
        case UITexture::Glyphs: return item.page < pages_.size() ? pages_[item.page].get() : nullptr;
    }
    return nullptr;
}

void UIRenderer::Submit(World& world, Renderer& renderer) {
    if (!shape_) {
        std::vector<std::uint8_t> px;
        MakeShapePixels(px);
        shape_ = std::make_unique<Texture>(Texture::FromRgba(kShapeTextureSize, kShapeTextureSize, px.data()));
    }
    // The flag is set only once the atlas is loaded, so earlier frames keep checking. A failed
    // read is not retried, which limits the warning to one.
    if (!spritesTried_) {
        const EmojiAtlas* atlas = GetSpriteAtlas();
        if (atlas && atlas->IsLoaded()) {
            spritesTried_ = true;
            std::vector<std::uint8_t> px;
            int w = 0, h = 0;
            if (atlas->LoadPixels(px, w, h)) sprites_ = std::make_unique<Texture>(Texture::FromRgba(w, h, px.data()));
            else log::Warning("[UI]", "sprite atlas pixels unreadable; sprites draw as white");
        }
    }

    BuildDrawList(world, list_, canvases_);
    UploadGlyphPages();  // after layout: labels may have added glyphs

    // Layout is in window pixels (what pointer events use); the framebuffer may be denser.
    const Vec2 screen = world.GetInput().ScreenSize(), vp = renderer.Viewport();
    // A window 800 wide with a viewport of 1600 gives kx = 2, so x = 100 is drawn at 200. A
    // zero-sized window falls back to 1 and avoids the division.
    const float kx = screen.x > 0 ? vp.x / screen.x : 1.0f, ky = screen.y > 0 ? vp.y / screen.y : 1.0f;
    auto toVp = [&](const ScreenRect& r) { return ScreenRect{r.x * kx, r.y * ky, r.w * kx, r.h * ky}; };

    UiBatch& ui = renderer.Ui();
    bool clipOpen = false;
    ScreenRect clip;
    for (const UIDrawItem& it : list_.items) {
        // At most one clip is open at a time, so the old one is popped before the next is pushed.
        // Runs of items with the same clip share a single push.
        if (it.clipped != clipOpen || (it.clipped && !(it.clip == clip))) {
            if (clipOpen) ui.PopClip();
            clipOpen = it.clipped;
            clip = it.clip;
            if (clipOpen) ui.PushClip(toVp(clip));
        }
        const Texture* tex = TextureFor(it);
        if (it.texture == UITexture::Glyphs) {
            // A glyph quad without its page is skipped, since a null texture draws as a solid box.
            if (tex) ui.DrawGlyph(tex, toVp(it.rect), it.uv, it.color);
        } else {
            ui.DrawSprite(tex, toVp(it.rect), it.uv, it.color);
        }
    }
    if (clipOpen) ui.PopClip();
}

}  // namespace engine::ui
