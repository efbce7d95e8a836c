// A mesh on the GPU: one interleaved vertex buffer, one index buffer, one vertex array.
#pragma once

#include "engine/render/MeshData.h"

namespace engine {

class Mesh {
public:
    static Mesh Upload(const MeshData& data);

    Mesh() = default;
    ~Mesh();
    Mesh(Mesh&& o) noexcept;
    Mesh& operator=(Mesh&& o) noexcept;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    bool Valid() const { return vao_ != 0 && indexCount_ > 0; }
    int IndexCount() const { return indexCount_; }
    // Local-space bounding sphere, for sorting and shadow fitting.
    Vec3 Center() const { return center_; }
    float Radius() const { return radius_; }

    void Draw() const;

private:
    void Release();
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    int indexCount_ = 0;
    Vec3 center_;
    float radius_ = 0;
};

}  // namespace engine
