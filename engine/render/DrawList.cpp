/*
 * Collects one frame's meshes and particle systems, then turns them into sorted index lists and
 * camera-facing quads. Begin stores the camera and view matrix and resets the lists, Submit and
 * SubmitParticles record work against that state, and Finish sorts and expands it. The order
 * matters: depths are computed at Submit from the view set in Begin, while particles are read only
 * in Finish.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>

namespace engine {

DrawList::DrawList() {
    items_.reserve(256);
    opaque_.reserve(256);
    transparent_.reserve(64);
    keys_.reserve(256);
    systems_.reserve(16);
    particleVertices_.reserve(4096);
}

void DrawList::Begin(const Camera& camera, Vec2 viewport) {
    camera_ = camera;
    viewport_ = viewport;
    view_ = camera.View();
    // Items stay constructed so their materials' storage is reused; `used_` marks the live ones.
    used_ = 0;
    opaque_.clear();
    transparent_.clear();
    systems_.clear();
    particleVertices_.clear();
}

void DrawList::Submit(const Mesh& mesh, const Material& material, const Mat4& model, Vec3 localCenter) {
    // Grows only when no leftover slot is free, so the vector's size is the highest item count so
    // far, not this frame's.
    if (used_ == items_.size()) items_.emplace_back();
    DrawItem& it = items_[used_++];
    it.mesh = &mesh;
    it.material = material;
    it.model = model;
    it.depth = view_.TransformPoint(model.TransformPoint(localCenter)).z;
}

void DrawList::SubmitParticles(const ParticleSystem& system) { systems_.push_back(&system); }

// Appends to the index and vertex lists, so a second call without Begin would duplicate their
// contents.
void DrawList::Finish() {
    // Drop items past the live count from the view of the passes without destroying them.
    keys_.resize(used_);
    for (std::uint32_t i = 0; i < used_; ++i) {
        // Keys share the item's index. Slots of transparent items keep old values, which is
        // harmless because only opaque indices are compared by key.
        const DrawItem& it = items_[i];
        if (it.material.IsTransparent()) {
            transparent_.push_back(i);
        } else {
            opaque_.push_back(i);
            // Kind, then texture, then mesh, then near to far: few state changes, early depth rejects.
            std::uint64_t kind = static_cast<std::uint64_t>(it.material.kind) & 0xF;
            // Masked ids can collide; that only weakens the grouping, since drawing uses the item
            // itself.
            std::uint64_t tex = it.material.texture ? (it.material.texture->Id() & 0xFFF) : 0;
            std::uint64_t mesh = (reinterpret_cast<std::uintptr_t>(it.mesh) >> 4) & 0xFFF;
            // Fixed point with 1024 steps per unit: depth 2.5 becomes 2560. The clamp's top, 1023
            // * 1024 = 1047552, still fits 20 bits, so far items cannot wrap round to near.
            std::uint64_t d = static_cast<std::uint64_t>(std::clamp(it.depth, 0.0f, 1023.0f) * 1024.0f) & 0xFFFFF;
            // Kind takes bits 60-63, texture 48-59, mesh 36-47 and depth 16-35; higher fields
            // outrank lower ones.
            keys_[i] = (kind << 60) | (tex << 48) | (mesh << 36) | (d << 16);
        }
    }
    std::sort(opaque_.begin(), opaque_.end(), [&](std::uint32_t a, std::uint32_t b) { return keys_[a] < keys_[b]; });
    std::sort(transparent_.begin(), transparent_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return items_[a].depth > items_[b].depth; });

    Vec3 right = camera_.Right(), up = camera_.Up();
    for (const ParticleSystem* sys : systems_) {
        for (int i = 0; i < sys->Count(); ++i) {
            const Particle& p = (*sys)[i];
            float size = p.CurrentSize();
            Color c = p.CurrentColor();
            // Skipped particles emit no vertices, so ParticleCount() can be below the number of
            // live ones.
            if (size <= 0 || c.a <= 0.002f) continue;
            float hw = size * 0.5f, hh = size * 0.5f * p.aspect;
            float shade = 1.0f;
            if (p.doTumble) {
                // The cosine fakes a spin by squashing the height. Edge-on, k = 0 leaves 8% of the
                // height and a shade of 0.7; face-on keeps both full.
                float k = std::cos(p.tumble);
                hh *= std::max(std::fabs(k), 0.08f);
                shade = 0.7f + 0.3f * std::fabs(k);
            }
            float a = p.angle * kDeg2Rad, ca = std::cos(a), sa = std::sin(a);
            // Rotates the quad within the camera plane. At 90 degrees its width runs along `up`
            // and its height along minus `right`.
            Vec3 ax = right * (ca * hw) + up * (sa * hw);
            Vec3 ay = right * (-sa * hh) + up * (ca * hh);
            std::uint8_t rgba[4] = {static_cast<std::uint8_t>(Clamp01(c.r) * 255 + 0.5f),
                                    static_cast<std::uint8_t>(Clamp01(c.g) * 255 + 0.5f),
                                    static_cast<std::uint8_t>(Clamp01(c.b) * 255 + 0.5f),
                                    static_cast<std::uint8_t>(Clamp01(c.a) * 255 + 0.5f)};
            // Corners run top-left, top-right, bottom-right, bottom-left, in step with `uvs`.
            // Quads keep submission order and are not depth sorted.
            const Vec3 corners[4] = {p.position - ax + ay, p.position + ax + ay, p.position + ax - ay,
                                     p.position - ax - ay};
            const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k) {
                ParticleVertex v;
                v.position = corners[k];
                v.uv = uvs[k];
                for (int ch = 0; ch < 4; ++ch) v.color[ch] = rgba[ch];
                v.shape = static_cast<float>(p.shape);
                v.shade = shade;
                particleVertices_.push_back(v);
            }
        }
    }
}

}  // namespace engine
