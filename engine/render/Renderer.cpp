/*
 * Records a frame's meshes, particles and UI, then plays them back as a series of GL passes.
 * BeginFrame resets the lists and fixes the camera and light matrices, Submit and SubmitParticles
 * fill the draw list, and the scene passes close it through Finish before reading it. The passes
 * draw into whichever framebuffer is bound and share GL state, so they set what they depend on at
 * their start. The background pass clears the target and therefore has to come before the others
 * that draw there.
 */
#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/BuiltinShaders.h"

namespace engine {

namespace {
// Normals need the inverse transpose to stay perpendicular to a surface under uneven scaling: with
// x scaled by 2, a normal's x is scaled by 0.5. The translation is left out, and the result is not
// unit length in general.
void NormalMatrix(const Mat4& model, float out[9]) {
    Mat4 inv = model.Inverse();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.At(c, r);  // transpose of the inverse
}

// Builds an orthographic box around the shadow centre. The eye sits two radii back and the far
// plane is four radii away, so a radius of 10 covers about 20 units before and behind the centre.
Mat4 LightViewProjection(const DirectionalLight& light) {
    Vec3 dir = light.direction.Normalized();
    if (dir.SqrLength() < 0.5f) dir = {0, -1, 0};
    float r = light.shadowRadius > 0.1f ? light.shadowRadius : 0.1f;
    // An up vector parallel to the view direction gives no usable sideways axis, so a nearly
    // vertical light uses forward instead.
    Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up();
    Mat4 view = Mat4::LookAt(light.shadowCenter - dir * (r * 2), light.shadowCenter, up);
    return Mat4::Ortho(-r, r, -r, r, 0.05f, r * 4) * view;
}

Vec3 Rgb(Color c, float k = 1.0f) { return {c.r * k, c.g * k, c.b * k}; }
}  // namespace

// Looks up one set of uniform names for whichever program this holds, so DrawItems can treat the
// lit, unlit and gradient programs alike.
void Renderer::LitProgram::Locate() {
    viewProj = shader.Location("uViewProj");
    model = shader.Location("uModel");
    normalMatrix = shader.Location("uNormalMatrix");
    lightViewProj = shader.Location("uLightViewProj");
    uvRect = shader.Location("uUvRect");
    color = shader.Location("uColor");
    texture = shader.Location("uTexture");
    shadowMap = shader.Location("uShadowMap");
    textureMode = shader.Location("uTextureMode");
    receiveShadows = shader.Location("uReceiveShadows");
    toLight = shader.Location("uToLight");
    lightColor = shader.Location("uLightColor");
    ambientSky = shader.Location("uAmbientSky");
    ambientGround = shader.Location("uAmbientGround");
    cameraPos = shader.Location("uCameraPos");
    gloss = shader.Location("uGloss");
    shadowStrength = shader.Location("uShadowStrength");
    shadowSoftness = shader.Location("uShadowSoftness");
    shadowTexel = shader.Location("uShadowTexel");
    colorTop = shader.Location("uColorTop");
    colorBottom = shader.Location("uColorBottom");
    // Uniforms are set on the program in use. Sampler units persist in the program, so the draw
    // passes need only bind colour textures to unit 0 and the shadow map to unit 1.
    shader.Use();
    Shader::Set(texture, 0);
    Shader::Set(shadowMap, 1);
}

std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options) {
    // Init calls GL straight away, which needs a current context.
    if (!SDL_GL_GetCurrentContext()) {
        log::Error("[Render]", "no GL context is current; create a Window first");
        return nullptr;
    }
    auto r = std::unique_ptr<Renderer>(new Renderer());
    if (!r->Init(options)) return nullptr;
    return r;
}

bool Renderer::Init(const RendererOptions& options) {
    lit_.shader = Shader::Compile("lit", shaders::kLitVs, shaders::kLitFs);
    unlit_.shader = Shader::Compile("unlit", shaders::kLitVs, shaders::kUnlitFs);
    gradient_.shader = Shader::Compile("gradient", shaders::kLitVs, shaders::kGradientFs);
    background_prog_.shader = Shader::Compile("background", shaders::kBackgroundVs, shaders::kGradientFs);
    for (LitProgram* p : {&lit_, &unlit_, &gradient_, &background_prog_}) p->Locate();
    depth_ = Shader::Compile("depth", shaders::kDepthVs, shaders::kDepthFs);
    depthViewProj_ = depth_.Location("uViewProj");
    depthModel_ = depth_.Location("uModel");
    particle_ = Shader::Compile("particle", shaders::kParticleVs, shaders::kParticleFs);
    particleViewProj_ = particle_.Location("uViewProj");
    particleModel_ = particle_.Location("uModel");
    uiProg_ = Shader::Compile("ui", shaders::kUiVs, shaders::kUiFs);
    uiViewProj_ = uiProg_.Location("uViewProj");
    uiModel_ = uiProg_.Location("uModel");
    uiTexture_ = uiProg_.Location("uTexture");
    uiOutline_ = uiProg_.Location("uOutlinePage");
    uiMode_ = uiProg_.Location("uMode");
    uiProg_.Use();
    Shader::Set(uiTexture_, 0);
    Shader::Set(uiOutline_, 1);
    // A missing lit program is the one fatal case. The shadow, background, particle and UI passes
    // check their own program when drawing and skip the work if it is not valid.
    if (!lit_.shader.Valid()) {
        log::Error("[Render]", "no usable shader program; renderer not created");
        return false;
    }

    white_ = Texture::White();
    if (options.shadowMapSize > 0) shadowMap_.Create(options.shadowMapSize);

    // The background triangle has no vertex data, but a core profile still requires a bound vertex
    // array to draw.
    glGenVertexArrays(1, &emptyVao_);

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glGenBuffers(1, &quadIbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // The index buffer binding is stored in the vertex array, so DrawParticles gets it back by
    // binding the array alone. The attribute pointers below likewise remember the vertex buffer
    // bound at the time of the call.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    const GLsizei ps = sizeof(ParticleVertex);
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(offsetof(ParticleVertex, position)));
    glEnableVertexAttribArray(kAttribUv);
    glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(offsetof(ParticleVertex, uv)));
    glEnableVertexAttribArray(kAttribColor);
    // Normalised bytes: 255 reaches the shader as 1.0.
    glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, ps, reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
    glEnableVertexAttribArray(kAttribExtra);
    // Reads two floats starting at `shape`, so a change to the vertex layout from that member on
    // has to be matched here.
    glVertexAttribPointer(kAttribExtra, 2, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(offsetof(ParticleVertex, shape)));

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    const GLsizei us = sizeof(UiVertex);
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(kAttribUv);
    glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(kAttribColor);
    glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, us, reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(kAttribExtra);
    glVertexAttribPointer(kAttribExtra, 4, GL_UNSIGNED_BYTE, GL_TRUE, us, reinterpret_cast<void*>(offsetof(UiVertex, outline)));
    // Unbinding keeps later index buffer bindings from altering the UI vertex array.
    glBindVertexArray(0);

    // Starts from the current GL viewport, so the sizes are usable before a caller sets its own.
    GLint vp[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, vp);
    SetViewport(vp[2], vp[3]);
    return true;
}

Renderer::~Renderer() {
    GLuint buffers[] = {particleVbo_, quadIbo_, uiVbo_, uiIbo_};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {emptyVao_, particleVao_, uiVao_};
    glDeleteVertexArrays(3, vaos);
}

void Renderer::SetShadowMapSize(int size) {
    // Skips the work for an unchanged size, so calling this repeatedly does not recreate the map.
    if (size == shadowMap_.Size()) return;
    shadowMap_.Create(std::max(0, size));  // 0 only frees it
}

void Renderer::SetViewport(int width, int height) { SetViewport(0, 0, width, height, width, height); }

// Stores where the UI goes inside the target. The given y counts down from the top while GL counts
// up from the bottom: a 600x400 view at (100, 50) in a 1000x800 target gets the origin (100, 350).
void Renderer::SetViewport(int x, int y, int width, int height, int targetWidth, int targetHeight) {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    // The target is at least as large as the view, which keeps the upper clamp limits below from
    // going negative.
    targetWidth_ = std::max(targetWidth, width_);
    targetHeight_ = std::max(targetHeight, height_);
    originX_ = std::clamp(x, 0, targetWidth_ - width_);
    originY_ = targetHeight_ - height_ - std::clamp(y, 0, targetHeight_ - height_);
}

// Starts a new frame and drops the previous one's UI, statistics and pass flags, so UI has to be
// added after this call. The viewport should be set beforehand, since the projection uses the
// target size as it is now.
void Renderer::BeginFrame(const Camera& camera, const DirectionalLight& light) {
    camera_ = camera;
    light_ = light;
    // The scene fills the whole target with the camera's vertical view, so the play area shows exactly
    // what it would alone and the sides show more of the same world.
    const Vec2 target{float(targetWidth_), float(targetHeight_)};
    viewProj_ = camera.ViewProjection(target);
    lightViewProj_ = LightViewProjection(light);
    list_.Begin(camera, target);
    ui_.Clear();
    stats_ = {};
    finished_ = false;
    shadowsDrawn_ = false;
}

// The mesh is drawn later through a pointer in the draw item, so it has to stay alive until the
// passes have run.
void Renderer::Submit(const Mesh& mesh, const Material& material, const Mat4& model) {
    list_.Submit(mesh, material, model, mesh.Center());
}

void Renderer::SubmitParticles(const ParticleSystem& system) { list_.SubmitParticles(system); }

// Closes the draw list once a frame; the flag makes repeated calls harmless, so whichever scene
// pass runs first can trigger it.
void Renderer::Finish() {
    if (finished_) return;
    list_.Finish();
    finished_ = true;
}

void Renderer::DrawShadows() {
    Finish();
    // Set before the early return, so DrawOpaque does not call this again when shadows are off or
    // unavailable.
    shadowsDrawn_ = true;
    if (!light_.shadows || !shadowMap_.Valid() || !depth_.Valid()) return;
    GLint screenFbo = 0;
    // The frame may be going into an offscreen target, so the current binding is remembered and
    // put back at the end instead of assuming framebuffer 0.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screenFbo);
    shadowMap_.Begin();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, more so on steep surfaces, to keep lit
    // faces from shadowing themselves.
    glPolygonOffset(1.5f, 3.0f);
    depth_.Use();
    Shader::Set(depthViewProj_, lightViewProj_);
    // Casters come from the opaque list and have to be Lit, so transparent, unlit and gradient
    // items throw no shadow.
    for (std::uint32_t i : list_.Opaque()) {
        const DrawItem& it = list_.Items()[i];
        if (!it.material.castShadows || it.material.kind != ShaderKind::Lit) continue;
        Shader::Set(depthModel_, it.model);
        it.mesh->Draw();
        ++stats_.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFbo));
}

void Renderer::DrawBackground() {
    Finish();
    glViewport(0, 0, targetWidth_, targetHeight_);
    glDisable(GL_SCISSOR_TEST);
    // Clearing obeys the depth mask and the scissor rectangle, so both are opened up first;
    // otherwise old depth or colour could survive.
    glDepthMask(GL_TRUE);
    glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!hasBackground_ || !background_prog_.shader.Valid()) return;
    Color top, bottom;
    background_.GradientColors(top, bottom);
    glDisable(GL_DEPTH_TEST);
    // The background leaves the cleared depth untouched, so scene geometry at any distance draws
    // over it.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    background_prog_.shader.Use();
    Shader::Set(background_prog_.colorTop, top);
    Shader::Set(background_prog_.colorBottom, bottom);
    Shader::Set(background_prog_.color, bottom);  // what the flat stand-in shows
    Shader::Set(background_prog_.viewProj, Mat4::Identity());
    Shader::Set(background_prog_.model, Mat4::Identity());
    glBindVertexArray(emptyVao_);
    // No attributes are enabled, so the vertex shader has to make the three positions itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
}

// Draws the listed items in the given order for both the opaque and the transparent pass, which
// differ in depth writes and blending.
void Renderer::DrawItems(const std::vector<std::uint32_t>& order, bool transparent) {
    glViewport(0, 0, targetWidth_, targetHeight_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    // Transparent surfaces are tested against the opaque depth but do not write their own, so one
    // does not cut out another drawn after it.
    glDepthMask(transparent ? GL_FALSE : GL_TRUE);
    if (transparent) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);

    Vec3 toLight = -light_.direction.Normalized();
    float texel = shadowMap_.Valid() ? 1.0f / float(shadowMap_.Size()) : 0.0f;
    bool shadows = light_.shadows && shadowMap_.Valid();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_.DepthTexture());
    // Unit 0 has to be active again, because the loop binds the item textures without selecting a
    // unit.
    glActiveTexture(GL_TEXTURE0);

    const LitProgram* current = nullptr;
    for (std::uint32_t idx : order) {
        const DrawItem& it = list_.Items()[idx];
        const Material& m = it.material;
        // Kinds other than Lit and Unlit, Sky among them, use the gradient program.
        const LitProgram* p = m.kind == ShaderKind::Lit     ? &lit_
                              : m.kind == ShaderKind::Unlit ? &unlit_
                                                            : &gradient_;
        // Camera and light values stay in a program once set, so they are uploaded on a switch and
        // not per item. The order lit, lit, unlit, lit uploads them three times.
        if (p != current) {
            current = p;
            p->shader.Use();
            Shader::Set(p->viewProj, viewProj_);
            Shader::Set(p->lightViewProj, lightViewProj_);
            Shader::Set(p->toLight, toLight);
            Shader::Set(p->lightColor, Rgb(light_.color, light_.intensity));
            Shader::Set(p->ambientSky, Rgb(light_.ambientSky));
            Shader::Set(p->ambientGround, Rgb(light_.ambientGround));
            Shader::Set(p->cameraPos, camera_.position);
            Shader::Set(p->shadowStrength, shadows ? light_.shadowStrength : 0.0f);
            Shader::Set(p->shadowSoftness, light_.shadowSoftness);
            Shader::Set(p->shadowTexel, texel);
        }
        if (transparent) {
            // Additive adds the weighted colour and leaves the target's alpha alone. The other
            // mode builds coverage up: alpha 0.5 over 0.5 gives 0.75.
            if (m.blend == BlendMode::Additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        float nm[9];
        NormalMatrix(it.model, nm);
        Shader::Set(p->model, it.model);
        Shader::SetMat3(p->normalMatrix, nm);
        Shader::Set(p->uvRect, Vec4{m.uvRect.x, m.uvRect.y, m.uvRect.w, m.uvRect.h});
        if (m.kind == ShaderKind::Gradient || m.kind == ShaderKind::Sky) {
            Color top, bottom;
            m.GradientColors(top, bottom);
            Shader::Set(p->colorTop, top);
            Shader::Set(p->colorBottom, bottom);
            Shader::Set(p->color, bottom);
        } else {
            Shader::Set(p->color, m.Tint());
        }
        Shader::Set(p->textureMode, m.textureMode == TextureMode::Decal ? 1 : 0);
        Shader::Set(p->receiveShadows, m.receiveShadows && shadows ? 1 : 0);
        Shader::Set(p->gloss, m.gloss);
        // Falls back to white, so an untextured item does not pick up the texture of the item
        // before it.
        glBindTexture(GL_TEXTURE_2D, m.texture && m.texture->Valid() ? m.texture->Id() : white_.Id());
        it.mesh->Draw();
        ++stats_.drawCalls;
        ++stats_.meshes;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::DrawOpaque() {
    Finish();
    // Covers callers that run the passes themselves without a separate shadow pass; the flag
    // prevents a second one.
    if (!shadowsDrawn_) DrawShadows();
    DrawItems(list_.Opaque(), false);
}

void Renderer::DrawTransparent() {
    Finish();
    DrawItems(list_.Transparent(), true);
}

void Renderer::DrawParticles() {
    Finish();
    const auto& verts = list_.ParticleVertices();
    int quads = list_.ParticleCount();
    stats_.particles = quads;
    if (quads == 0 || !particle_.Valid()) return;
    // Bound before the index buffer is touched, since that binding is recorded in the current
    // vertex array.
    glBindVertexArray(particleVao_);
    if (quads > quadIboCapacity_) {
        // Grows only; a steady frame reuses it.
        int cap = quads > 1024 ? quads * 2 : 1024;
        std::vector<std::uint32_t> idx(static_cast<std::size_t>(cap) * 6);
        for (int q = 0; q < cap; ++q) {
            std::uint32_t b = q * 4;
            std::uint32_t* o = &idx[q * 6];
            // Two triangles share the diagonal between corners 0 and 2; quad 1 gets 4, 5, 6 and 4,
            // 6, 7.
            o[0] = b; o[1] = b + 1; o[2] = b + 2; o[3] = b; o[4] = b + 2; o[5] = b + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        quadIboCapacity_ = cap;
    }
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(ParticleVertex)), verts.data(),
                 GL_STREAM_DRAW);
    glViewport(0, 0, targetWidth_, targetHeight_);
    glEnable(GL_DEPTH_TEST);
    // Particles hide behind meshes but not behind one another, and with culling off a quad shows
    // from either side.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    particle_.Use();
    Shader::Set(particleViewProj_, viewProj_);
    // The vertices are already in world space, so no model transform is applied.
    Shader::Set(particleModel_, Mat4::Identity());
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::DrawUi() {
    const auto& cmds = ui_.Commands();
    // Counted before the early return, at four vertices a quad.
    stats_.uiQuads = static_cast<int>(ui_.Vertices().size() / 4);
    if (cmds.empty() || !uiProg_.Valid()) return;
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_.Vertices().size() * sizeof(UiVertex)),
                 ui_.Vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_.Indices().size() * sizeof(std::uint32_t)),
                 ui_.Indices().data(), GL_STREAM_DRAW);
    // The UI is confined to the view rectangle, unlike the scene passes, which fill the whole
    // target.
    glViewport(originX_, originY_, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Expects colours already multiplied by their alpha: half-transparent white is (0.5, 0.5, 0.5,
    // 0.5).
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    uiProg_.Use();
    // Bottom is the height and top is 0, so UI coordinates are pixels with y growing downward.
    Shader::Set(uiViewProj_, Mat4::Ortho(0, float(width_), float(height_), 0, -1, 1));
    Shader::Set(uiModel_, Mat4::Identity());
    for (const UiCommand& c : cmds) {
        if (c.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // Rounds outward so partly covered edge pixels stay visible. In a view 400 high, a
            // clip from 10.5 to 50.2 becomes rows 10 to 51, and GL gets a start of 349 above the
            // view's origin and a height of 41.
            int x = static_cast<int>(std::floor(c.clip.x)), y = static_cast<int>(std::floor(c.clip.y));
            int r = static_cast<int>(std::ceil(c.clip.Right())), b = static_cast<int>(std::ceil(c.clip.Bottom()));
            glScissor(originX_ + x, originY_ + height_ - b, r - x, b - y);  // GL counts rows from the bottom
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, c.outlinePage && c.outlinePage->Valid() ? c.outlinePage->Id() : white_.Id());
        // Unit 0 is bound last, which leaves it active for whatever binds textures next.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, c.texture && c.texture->Valid() ? c.texture->Id() : white_.Id());
        Shader::Set(uiMode_, static_cast<int>(c.mode));
        // The last argument is a byte offset into the bound index buffer, not an address: first
        // index 6 means 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.firstIndex) * sizeof(std::uint32_t)));
        ++stats_.drawCalls;
    }
    // Scissoring would otherwise stay on after a clipped final command and cut into later drawing.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

// Transparent items and particles test against the depth that the opaque pass wrote, and the UI
// ignores depth, so it goes last to end up on top.
void Renderer::DrawFrame() {
    DrawShadows();
    DrawBackground();
    DrawOpaque();
    DrawTransparent();
    DrawParticles();
    DrawUi();
}

}  // namespace engine
