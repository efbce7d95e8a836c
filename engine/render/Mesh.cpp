/*
 * Uploads indexed triangles into GL buffers and owns the resulting handles until destruction.
 * Upload validates, creates the objects and records the attribute layout in the vertex array, so
 * Draw only has to bind that. Moves transfer the handles and leave the source empty. Upload, Draw
 * and the release of a filled mesh need the GL context current.
 */
#include "engine/render/Mesh.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/Shader.h"

namespace engine {

Mesh Mesh::Upload(const MeshData& data) {
    Mesh m;
    // Checked before any GL object exists, so a bad index returns an empty mesh with nothing to
    // clean up.
    for (std::uint32_t i : data.indices)
        if (i >= data.vertices.size()) {
            log::Error("[Render]", "mesh index out of range, mesh left empty");
            return m;
        }
    if (data.indices.empty()) return m;
    glGenVertexArrays(1, &m.vao_);
    glGenBuffers(1, &m.vbo_);
    glGenBuffers(1, &m.ibo_);
    glBindVertexArray(m.vao_);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    // The vertex array remembers its index buffer, so this bind must happen while `vao_` is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(kAttribPosition);
    // Stride and offsets come from Vertex itself, so reordering its fields stays correct, but
    // changing a field's type or component count means editing these calls.
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(kAttribNormal);
    glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(kAttribUv);
    glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    // Unbinding keeps later index-buffer binds from changing this mesh.
    glBindVertexArray(0);
    m.indexCount_ = static_cast<int>(data.indices.size());
    Vec3 lo = data.BoundsMin(), hi = data.BoundsMax();
    // The sphere encloses the bounding box, so it can be looser than the tightest fit. A 2x2x2
    // cube gets radius sqrt(12) / 2, about 1.73.
    m.center_ = (lo + hi) * 0.5f;
    m.radius_ = (hi - lo).Length() * 0.5f;
    return m;
}

void Mesh::Release() {
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    // Zeroed handles make a repeated Release harmless and Valid() false.
    vao_ = vbo_ = ibo_ = 0;
}

Mesh::~Mesh() { Release(); }

// The source's handles become 0, so its destructor deletes nothing.
Mesh::Mesh(Mesh&& o) noexcept
    : vao_(std::exchange(o.vao_, 0)), vbo_(std::exchange(o.vbo_, 0)), ibo_(std::exchange(o.ibo_, 0)),
      indexCount_(std::exchange(o.indexCount_, 0)), center_(o.center_), radius_(o.radius_) {}

Mesh& Mesh::operator=(Mesh&& o) noexcept {
    if (this != &o) {
        // The old buffers must go before their handles are overwritten; the self check keeps a
        // self-move from deleting its own.
        Release();
        vao_ = std::exchange(o.vao_, 0);
        vbo_ = std::exchange(o.vbo_, 0);
        ibo_ = std::exchange(o.ibo_, 0);
        indexCount_ = std::exchange(o.indexCount_, 0);
        center_ = o.center_;
        radius_ = o.radius_;
    }
    return *this;
}

void Mesh::Draw() const {
    if (!Valid()) return;
    glBindVertexArray(vao_);
    // With an index buffer bound, the null pointer means offset 0 into it. The vertex array stays
    // bound afterwards.
    glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
}

}  // namespace engine
