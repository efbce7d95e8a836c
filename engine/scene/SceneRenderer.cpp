/*
 * Draws one world into one window each frame. Render() fits the play area, picks the camera and
 * light, submits meshes and particles from the shared rosters, lays labels and the UI hook on top,
 * then resolves, optionally saves a screenshot and swaps. Meshes, glyph pages and font chains are
 * cached here, while the components hold pointers or layouts stamped with this renderer's id.
 * FrameSpent() moves the shadow map size and sample count along a list of quality levels. GL work
 * needs the window's context current, so creation, drawing and destruction each make it so first.
 */
#include "engine/scene/SceneRenderer.h"

#include <cstdio>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/PlayArea.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/DirectionalLightComponent.h"
#include "engine/scene/ParticleEffect.h"
#include "engine/scene/WorldLabel.h"

namespace engine {

namespace {

constexpr const char* kTag = "[Scene]";

// Ids start at 1, which leaves 0 in gpuOwner_ to mean no owner, and they are not reused.
uint64_t NextRendererId() {
    static uint64_t next = 0;
    return ++next;
}

// For columns 0 to 2 this is the matrix's scale along that axis.
float ColumnLength(const Mat4& m, int c) {
    return std::sqrt(m.At(0, c) * m.At(0, c) + m.At(1, c) * m.At(1, c) + m.At(2, c) * m.At(2, c));
}

// Where nothing in the scene says otherwise: behind the board's near end, looking along it.
Camera FallbackCamera() { return Camera::LookingAt({0, 6.6f, -7.8f}, {0, 0, 3.2f}, 52.0f); }

}  // namespace

namespace {
// Best first: the shadow map halved, then gone, then no multisampling (each about halves a software
// renderer's frame at 540x960).
std::vector<RenderQualityLevel> QualityLevels(int shadowMapSize, int samples) {
    std::vector<RenderQualityLevel> levels;
    auto add = [&](RenderQualityLevel l) {
        // Drops a level equal to the one before it. 2048 with 4 samples gives (2048, 4), (1024,
        // 4), (0, 4), (0, 0); without multisampling the last two are the same and become one.
        if (levels.empty() || !(levels.back() == l)) levels.push_back(l);
    };
    add({shadowMapSize, samples});
    add({shadowMapSize / 2, samples});
    add({0, samples});
    add({0, 0});
    return levels;
}

std::string Describe(const RenderQualityLevel& l) {
    return std::string("shadows ") + (l.shadowMapSize > 0 ? std::to_string(l.shadowMapSize) : "off") + ", MSAA " +
           (l.msaaSamples > 0 ? std::to_string(l.msaaSamples) + "x" : "off");
}
}  // namespace

void SceneRenderer::StartAdaptiveQuality() {
    // The list runs best first, so this begins at the cheapest level. The sample count needs no
    // call here, because Render() reads it every frame.
    quality_.Reset(quality_.LevelCount() - 1);
    renderer_->SetShadowMapSize(quality_.Current().shadowMapSize);
}

void SceneRenderer::FrameSpent(double seconds, double room) {
    // Taken before AddFrame(), which may change the current level, so the log can name both.
    const RenderQualityLevel before = quality_.Current();
    if (!quality_.AddFrame(seconds, room)) return;
    renderer_->SetShadowMapSize(quality_.Current().shadowMapSize);
    // Said once: a slow machine would otherwise fill the log as the quality settles.
    if (qualityLogged_) return;
    qualityLogged_ = true;
    char took[64];
    std::snprintf(took, sizeof took, "%.1f ms a frame against %.1f ms", quality_.LastMedian() * 1e3,
                  quality_.Budget() * 1e3);
    log::Info(kTag, "render quality from " + Describe(before) + " to " + Describe(quality_.Current()) + " (" + took +
                        "); it follows the frame time from now on without further notes");
}

std::unique_ptr<SceneRenderer> SceneRenderer::Create(World& world, Window& window, const SceneRendererOptions& options) {
    // The renderer's GL objects are created in whichever context is current.
    window.MakeCurrent();
    auto renderer = Renderer::Create(options.renderer);
    if (!renderer) {
        log::Error(kTag, "no renderer on this window: the scene will not be drawn");
        return nullptr;
    }
    return std::unique_ptr<SceneRenderer>(new SceneRenderer(world, window, std::move(renderer), options));
}

SceneRenderer::SceneRenderer(World& world, Window& window, std::unique_ptr<Renderer> renderer,
                             const SceneRendererOptions& options)
    : world_(world),
      window_(window),
      renderer_(std::move(renderer)),
      options_(options),
      id_(NextRendererId()),
      quality_(QualityLevels(options.renderer.shadowMapSize, window.MsaaSamples())) {
    // Until this is on, the library's Resolve() gives no textures.
    MaterialLibrary::Shared().SetTexturesEnabled(true);
    world_.AddSystem(this);
}

SceneRenderer::~SceneRenderer() {
    world_.RemoveSystem(this);
    window_.MakeCurrent();
    // GL objects go while their context is still there; meshes held by renderers are forgotten.
    MaterialLibrary::Shared().ReleaseTextures();
    MaterialLibrary::Shared().SetTexturesEnabled(false);
    // Clears pointers into meshes_ before it is emptied, leaving those of other renderers alone. A
    // disabled component is not in the roster and keeps its old pointer, but its owner id no
    // longer matches any renderer, so MeshFor() will not use it.
    for (MeshRenderer* r : MeshRenderer::All().Items())
        if (r->gpuOwner_ == id_) r->gpuMesh_ = nullptr, r->gpuOwner_ = 0;
    meshes_.clear();
    ReleaseGlyphPages();
    renderer_.reset();
}

void SceneRenderer::SetTextEngine(TextEngine* shared) {
    text_ = shared;
    // Chain ids, glyph pages and layouts all belong to the engine that made them and mean nothing
    // to another.
    chains_.clear();
    ReleaseGlyphPages();
    for (WorldLabel* l : WorldLabel::All().Items()) l->layout_.reset();
}

// Gives the world matrix to draw with, smoothing physics motion between steps. The nearest body at
// or above the node decides; without an enabled, interpolating, non-kinematic one the plain world
// matrix is used.
Mat4 SceneRenderer::DrawMatrix(const Node& node, float alpha) const {
    const Node* bodyNode = nullptr;
    const Rigidbody* body = nullptr;
    for (const Node* n = &node; n; n = n->Parent())
        if (const Rigidbody* rb = n->GetComponent<Rigidbody>()) {
            body = rb;
            bodyNode = n;
            break;
        }
    if (!body || !body->interpolate || body->IsKinematic() || !body->IsActiveAndEnabled() || !PhysicsWorld::Current())
        return node.LocalToWorld();
    // A node moved by code since the last step is drawn where code put it.
    Rigidbody::Pose latest = body->InterpolatedPose(1.0f);
    // The limit is a squared distance, so it stands for 0.0001 units. Only position is compared.
    if ((latest.position - bodyNode->Position()).SqrLength() > 1e-8f) return node.LocalToWorld();

    Rigidbody::Pose pose = body->InterpolatedPose(alpha);
    Mat4 bodyWorld = bodyNode->LocalToWorld();
    // The pose carries no scale, so it is recovered from the body's world matrix.
    Vec3 scale{ColumnLength(bodyWorld, 0), ColumnLength(bodyWorld, 1), ColumnLength(bodyWorld, 2)};
    Mat4 m = Mat4::TRS(pose.position, pose.rotation, scale);
    if (bodyNode == &node) return m;
    Mat4 below = Mat4::Identity();
    // Walks up from the node and multiplies each parent on the left. For C under B under the body,
    // this yields B * C, which then hangs off the smoothed body matrix.
    for (const Node* n = &node; n != bodyNode; n = n->Parent())
        below = Mat4::TRS(n->LocalPosition(), n->LocalRotation(), n->LocalScale()) * below;
    return m * below;
}

// ShapeChanged() clears gpuMesh_, which sends the next call past the early return to look up the
// new shape.
const Mesh* SceneRenderer::MeshFor(MeshRenderer& r) {
    const MeshShape& shape = r.Shape();
    if (r.gpuOwner_ == id_ && r.gpuMesh_) return r.gpuMesh_;
    const Mesh* found = nullptr;
    for (auto& [s, mesh] : meshes_)
        if (s == shape) found = mesh.get();
    if (!found) {
        // Each mesh is held through its own pointer, so addresses already handed to components
        // stay good as meshes_ grows. Entries stay until the renderer is destroyed.
        meshes_.emplace_back(shape, std::make_unique<Mesh>(Mesh::Upload(BuildMeshData(shape))));
        found = meshes_.back().second.get();
    }
    r.gpuMesh_ = found;
    r.gpuOwner_ = id_;
    return found;
}

void SceneRenderer::Render() {
    window_.MakeCurrent();
    const int fullWidth = window_.DrawableWidth(), fullHeight = window_.DrawableHeight();
    const PlayArea area = FitPlayArea(float(fullWidth), float(fullHeight));
    // The camera and the labels work in the play area's size, not the whole window's.
    Vec2 viewport{area.width, area.height};
    renderer_->SetViewport(int(area.x), int(area.y), int(area.width), int(area.height), fullWidth, fullHeight);

    CameraComponent* cameraComp = CameraComponent::Main();
    Camera camera = FallbackCamera();
    if (cameraComp) {
        // Comes before ToCamera(), so the camera is built for this frame's play area.
        cameraComp->SetViewport(viewport);
        camera = cameraComp->ToCamera();
        if (cameraComp->HasSky()) {
            renderer_->SetBackground(cameraComp->SkyMaterial());
        } else {
            // Without this a sky set in an earlier frame would remain.
            renderer_->ClearBackground();
            renderer_->SetClearColor(cameraComp->clearColor);
        }
    } else {
        renderer_->ClearBackground();
        renderer_->SetClearColor(options_.clearColor);
    }
    DirectionalLightComponent* lightComp = DirectionalLightComponent::Main();
    // Begin() and Resolve() bracket all of the frame's drawing, so the screenshot and the swap see
    // the resolved picture.
    msaa_.Begin(fullWidth, fullHeight, quality_.Current().msaaSamples);
    renderer_->BeginFrame(camera, lightComp ? lightComp->ToLight() : DirectionalLight{});

    PhysicsWorld* physics = PhysicsWorld::Current();
    float alpha = physics ? physics->InterpolationAlpha() : 1.0f;
    MaterialLibrary& library = MaterialLibrary::Shared();
    for (MeshRenderer* r : MeshRenderer::All().Items()) {
        // The roster is shared by all worlds, so components of other worlds have to be skipped.
        if (&r->GetWorld() != &world_ || !r->IsActiveAndEnabled()) continue;
        const Mesh* mesh = MeshFor(*r);
        if (!mesh || !mesh->Valid()) continue;
        // Worked on as a copy, because the texture and shadow flags set below must not leak into a
        // material other components share.
        scratch_ = r->CurrentMaterial();
        // A texture already set on the material wins over the library's slot.
        if (!scratch_.texture)
            if (TextureSlot* slot = r->Texture()) scratch_.texture = library.Resolve(*slot);
        // The material and the component must both allow shadows.
        scratch_.castShadows = scratch_.castShadows && r->castShadows;
        scratch_.receiveShadows = scratch_.receiveShadows && r->receiveShadows;
        renderer_->Submit(*mesh, scratch_, DrawMatrix(*r->GetNode(), alpha));
    }
    for (ParticleEffect* e : ParticleEffect::All().Items())
        if (&e->GetWorld() == &world_ && e->IsActiveAndEnabled() && e->Particles().Count() > 0)
            renderer_->SubmitParticles(e->Particles());

    // Labels go in ahead of the hook, so the UI it adds comes after them.
    DrawLabels(camera, viewport);
    if (uiHook_) uiHook_(*renderer_);
    renderer_->DrawFrame();
    msaa_.Resolve();

    // Saved before the swap, after which the back buffer's contents are undefined. The path is
    // cleared even on failure, so one request means one attempt.
    if (!screenshotPath_.empty()) {
        lastScreenshotOk_ = window_.SavePng(screenshotPath_);
        if (lastScreenshotOk_)
            log::Info(kTag, "screenshot saved to " + screenshotPath_);
        else
            log::Warning(kTag, "screenshot to " + screenshotPath_ + " failed");
        screenshotPath_.clear();
    }
    if (options_.swapBuffers) window_.Swap();
}

FontChainId SceneRenderer::ChainFor(const std::string& font) {
    if (auto it = chains_.find(font); it != chains_.end()) return it->second;
    TextEngine& text = Text();
    FontId primary = text.Fonts().Load(font);
    FontId fallback = text.Fonts().Load(options_.labelFallbackFont);
    FontChainId chain = text.CreateChain({primary, fallback});
    if (chain == kNoChain && !loggedNoFont_) {
        loggedNoFont_ = true;
        log::Warning(kTag, "no font for world labels ('" + font + "' nor '" + options_.labelFallbackFont +
                               "'): labels are not drawn");
    }
    // A failed chain is cached as well, which saves trying to load the same fonts again every
    // frame.
    chains_.emplace(font, chain);
    return chain;
}

void SceneRenderer::DrawLabels(const Camera& camera, Vec2 viewport) {
    UiBatch& ui = renderer_->Ui();
    TextEngine& text = Text();
    bool any = false;
    const float tanHalf = std::tan(camera.fovY * kDeg2Rad * 0.5f);
    for (WorldLabel* label : WorldLabel::All().Items()) {
        if (&label->GetWorld() != &world_ || !label->IsActiveAndEnabled() || label->text.empty()) continue;
        if (label->alpha <= 0) continue;
        TextStyle style;
        style.chain = ChainFor(label->font);
        if (style.chain == kNoChain) continue;
        // This sets how finely glyphs are rasterized, not how large they appear; the label's
        // height decides that below.
        style.pixelSize = label->pixelSize > 0 ? label->pixelSize : 56;
        style.outlinePx = label->outline > 0 ? label->outline : 0;
        style.align = TextAlign::Center;
        // A layout is kept until its text, style, owner or the engine's reset count changes. The
        // count matters because quads point into the glyph atlas.
        if (!label->layout_ || label->layoutOwner_ != id_ || !(label->layoutStyle_ == style) ||
            label->layoutText_ != label->text || label->layoutResets_ != text.ResetCount()) {
            label->layout_ = text.Layout(style, label->text);
            label->layoutText_ = label->text;
            label->layoutStyle_ = style;
            label->layoutOwner_ = id_;
            label->layoutResets_ = text.ResetCount();
        }
        const TextLayout& layout = *label->layout_;
        // Also keeps a zero line height out of the division below.
        if (layout.quads.empty() || layout.lineHeight <= 0) continue;

        Mat4 world = label->GetNode()->LocalToWorld();
        Vec3 screen = camera.WorldToScreen(label->GetNode()->Position(), viewport);
        // Skips labels behind or too close to the camera, where the division by depth would go
        // wrong.
        if (screen.z <= camera.nearPlane) continue;
        // Pixels covered by one world unit at this depth. With a 960 pixel view, a depth of 10 and
        // a 52 degree field, that is about 98; a label 0.5 units high with a line height of 64
        // then gets a scale of about 0.77.
        float pixelsPerUnit = viewport.y / (2.0f * screen.z * tanHalf);
        float scale = label->height * ColumnLength(world, 1) * pixelsPerUnit / layout.lineHeight;
        if (scale <= 0) continue;
        // Centres the text on the node's projected point. The offset is in screen pixels and does
        // not shrink with distance.
        Vec2 origin{screen.x + label->screenOffset.x - layout.size.x * scale * 0.5f,
                    screen.y + label->screenOffset.y - layout.size.y * scale * 0.5f};

        // Laying out text may have opened a new atlas page, which needs a texture before its quads
        // can be drawn.
        if (pages_.size() < text.Atlas().PageCount()) SyncGlyphPages();
        auto put = [&](const GlyphQuad& q, Color c) {
            if (q.page >= pages_.size()) return;
            ScreenRect dst{origin.x + q.min.x * scale, origin.y + q.min.y * scale, (q.max.x - q.min.x) * scale,
                           (q.max.y - q.min.y) * scale};
            UvRect uv{q.uvMin.x, q.uvMin.y, q.uvMax.x - q.uvMin.x, q.uvMax.y - q.uvMin.y};
            ui.DrawGlyph(pages_[q.page].get(), dst, uv, c);
        };
        Color outline = label->outlineColor;
        outline.a *= label->alpha;
        // All outlines go before any fill, so one letter's outline cannot cover its neighbour.
        for (const GlyphQuad& q : layout.outlineQuads) put(q, outline);
        Color fill = label->color;
        fill.a *= label->alpha;
        for (const GlyphQuad& q : layout.quads) put(q, QuadColor(layout, q, fill));
        any = true;
    }
    // New glyphs may have landed on pages that already had textures, which the page count check
    // misses. Their pixels must be uploaded before DrawFrame().
    if (any) SyncGlyphPages();
}

void SceneRenderer::SyncGlyphPages() {
    GlyphAtlas& atlas = Text().Atlas();
    while (pages_.size() < atlas.PageCount()) {
        const AtlasPage& page = atlas.Page(pages_.size());
        pages_.push_back(std::make_unique<Texture>(Texture::CreateR8(page.width, page.height)));
        // Marks the page as not yet uploaded, which forces a full upload below.
        pageRevisions_.push_back(~0u);
    }
    for (size_t i = 0; i < atlas.PageCount(); ++i) {
        const AtlasPage& page = atlas.Page(i);
        if (page.revision == pageRevisions_[i]) continue;
        // A new texture needs the whole page. So does a changed page with no dirty area recorded;
        // otherwise the dirty rectangle is enough.
        AtlasRect r = pageRevisions_[i] == ~0u || page.dirty.Empty() ? AtlasRect{0, 0, page.width, page.height}
                                                                    : page.dirty;
        // Points at the rectangle's first pixel, with the page width as row stride: x 10, y 3 on a
        // page 512 wide starts at 1546.
        pages_[i]->UpdateR8(r.x, r.y, r.w, r.h, page.pixels.data() + size_t(r.y) * size_t(page.width) + size_t(r.x),
                            page.width);
        pageRevisions_[i] = page.revision;
        atlas.MarkUploaded(i);
    }
}

void SceneRenderer::ReleaseGlyphPages() {
    // The two lists share indices and must be emptied together; the next sync rebuilds both.
    pages_.clear();
    pageRevisions_.clear();
}

}  // namespace engine
