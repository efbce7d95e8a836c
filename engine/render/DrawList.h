// One frame's worth of draws, built on the CPU: mesh submissions sorted for the passes, and the
// particle quads facing the camera. Capacity is kept between frames, so a steady frame allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

class Mesh;

struct DrawItem {
    const Mesh* mesh = nullptr;
    Material material;
    Mat4 model;
    float depth = 0;  // view distance of the mesh centre
};

// What the particle shader reads, 4 per particle.
struct ParticleVertex {
    Vec3 position;
    Vec2 uv;
    std::uint8_t color[4];
    float shape;  // ParticleShape
    float shade;  // confetti flutter brightness
};

class DrawList {
public:
    DrawList();

    void Begin(const Camera& camera, Vec2 viewport);
    // `mesh` must stay alive until the frame is drawn; the material is copied.
    void Submit(const Mesh& mesh, const Material& material, const Mat4& model, Vec3 localCenter = {});
    // `system` must stay alive until the frame is drawn.
    void SubmitParticles(const ParticleSystem& system);

    // Sorts the passes and builds the particle quads. Call once after the last Submit.
    void Finish();

    // Indexed by Opaque() and Transparent(); entries past ItemCount() are stale.
    const std::vector<DrawItem>& Items() const { return items_; }
    int ItemCount() const { return static_cast<int>(used_); }
    // Indices into Items(): opaque front-to-back by material, transparent back-to-front.
    const std::vector<std::uint32_t>& Opaque() const { return opaque_; }
    const std::vector<std::uint32_t>& Transparent() const { return transparent_; }
    const std::vector<ParticleVertex>& ParticleVertices() const { return particleVertices_; }
    int ParticleCount() const { return static_cast<int>(particleVertices_.size() / 4); }
    const Camera& CurrentCamera() const { return camera_; }
    Vec2 Viewport() const { return viewport_; }

private:
    Camera camera_;
    Vec2 viewport_{1, 1};
    Mat4 view_;
    std::vector<DrawItem> items_;
    std::size_t used_ = 0;
    std::vector<std::uint32_t> opaque_, transparent_;
    std::vector<std::uint64_t> keys_;
    std::vector<const ParticleSystem*> systems_;
    std::vector<ParticleVertex> particleVertices_;
};

}  // namespace engine
