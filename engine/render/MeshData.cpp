/*
 * Generates triangle meshes on the CPU: rounded cube, box, plane, quad, sphere, ring and arrow.
 * Each builder emits vertices with outward normals and uvs whose v runs downward from the top or
 * outer edge, adds indices without caring about their direction, and ends with FixWinding, which
 * makes every triangle's order agree with its normals. The four-sided patches share
 * AddGridIndices, and both cube shapes share the face table.
 */
#include "engine/render/MeshData.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 MeshData::BoundsMin() const {
    if (vertices.empty()) return {};
    // Starting from a real vertex rather than zero keeps the origin out of the bounds of a mesh
    // that lies away from it.
    Vec3 m = vertices[0].position;
    for (const Vertex& v : vertices)
        m = {std::min(m.x, v.position.x), std::min(m.y, v.position.y), std::min(m.z, v.position.z)};
    return m;
}

Vec3 MeshData::BoundsMax() const {
    if (vertices.empty()) return {};
    Vec3 m = vertices[0].position;
    for (const Vertex& v : vertices)
        m = {std::max(m.x, v.position.x), std::max(m.y, v.position.y), std::max(m.z, v.position.z)};
    return m;
}

void FixWinding(MeshData& mesh) {
    // The world is left-handed, so a triangle seen counter-clockwise from outside has its
    // algebraic cross product pointing inward.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const Vertex& a = mesh.vertices[mesh.indices[i]];
        const Vertex& b = mesh.vertices[mesh.indices[i + 1]];
        const Vertex& c = mesh.vertices[mesh.indices[i + 2]];
        Vec3 n = Cross(b.position - a.position, c.position - a.position);
        // Swapping two corners reverses the triangle. For corners (-1,1,0), (1,1,0), (1,-1,0) with
        // normals toward -z, n is (0,0,-4) and the dot product is 12, so it is swapped. Triangles
        // without area give 0 and stay as they are.
        if (Dot(n, a.normal + b.normal + c.normal) > 0) std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    }
}

namespace {
// The three axes are unit length and perpendicular, so a face point is the normal plus multiples
// of right and up.
struct Face {
    Vec3 normal, right, up;
};
// Right is what a viewer outside the face sees as right: Cross(up, -normal) in this left-handed world.
constexpr Face kFaces[6] = {
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // front, toward the camera
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // back
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // right
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // left
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // top, upright when seen from -z
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // bottom
};

// Expects n * n vertices stored row by row from `base`. With n = 2 and base 0, the cell becomes
// triangles 0,1,3 and 0,3,2.
void AddGridIndices(MeshData& m, std::uint32_t base, int n) {
    for (int j = 0; j < n - 1; ++j)
        for (int i = 0; i < n - 1; ++i) {
            std::uint32_t a = base + j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
        }
}
}  // namespace

// Lays a flat grid on each cube face, then pulls every point onto the rounded surface: the nearest
// point of a smaller inner cube, plus `radius` along the direction away from it.
MeshData BuildRoundedCube(float size, float radius, int segments) {
    MeshData m;
    // The minimum size keeps the uv division below from dividing by zero.
    float h = std::max(size, 1e-4f) * 0.5f;
    // A radius of half the size or more shrinks the inner cube to a point, which makes a sphere.
    float r = std::clamp(radius, 0.0f, h);
    segments = std::clamp(segments, 1, 32);
    float inner = h - r;
    // Grid coordinates along one face axis: the bevel steps spaced by angle, then the flat part.
    std::vector<float> coords;
    // Equal angles around the edge: a face offset d past the flat part bends the normal by atan(d / r).
    auto bevel = [&](float t) { return inner + r * std::tan(t * kPi * 0.25f); };
    // Runs from the outer edge inward, so coordinates ascend. With size 2, radius 0.5 and 2
    // segments, `inner` is 0.5 and the list becomes -1, -0.707, -0.5, 0.5, 0.707, 1.
    for (int s = segments; s >= 1; --s) coords.push_back(-bevel(float(s) / segments));
    coords.push_back(-inner);
    // Without a flat part both inner coordinates are 0, and adding the second would create a strip
    // of zero width.
    if (inner > 1e-6f) coords.push_back(inner);
    for (int s = 1; s <= segments; ++s) coords.push_back(bevel(float(s) / segments));
    // With no radius the bevel steps all coincide, so they are replaced by the two plain edges.
    if (r <= 1e-6f) coords = {-h, h};
    const int n = static_cast<int>(coords.size());

    m.vertices.reserve(6 * n * n);
    // Six faces of (n - 1) squared cells, six indices per cell: n = 6 gives 900 indices and 216
    // vertices.
    m.indices.reserve(6 * (n - 1) * (n - 1) * 6);
    for (const Face& f : kFaces) {
        std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
        for (int j = 0; j < n; ++j) {
            float b = coords[n - 1 - j];  // rows from the top of the face down
            for (int i = 0; i < n; ++i) {
                float a = coords[i];
                Vec3 p = f.normal * h + f.right * a + f.up * b;
                // Clamping finds the nearest inner-cube point. On the flat part only the offset
                // along the face normal remains; edges keep two axes and corners three, which
                // bends the normal there.
                Vec3 core{std::clamp(p.x, -inner, inner), std::clamp(p.y, -inner, inner),
                          std::clamp(p.z, -inner, inner)};
                Vec3 n3 = (p - core).Normalized();
                // With zero radius the point and its core coincide, so there is no direction to
                // normalize.
                if (n3.SqrLength() < 0.5f) n3 = f.normal;
                Vertex v;
                // Neighbouring faces duplicate their shared border, but both compute the same
                // position and normal there, so shading has no seam.
                v.position = r > 1e-6f ? core + n3 * r : p;
                v.normal = r > 1e-6f ? n3 : f.normal;
                // Uses the grid position before rounding, so uvs still span exactly 0..1 across
                // each face.
                v.uv = {(a + h) / (2 * h), (h - b) / (2 * h)};
                m.vertices.push_back(v);
            }
        }
        AddGridIndices(m, base, n);
    }
    FixWinding(m);
    return m;
}

MeshData BuildBox(Vec3 size) {
    MeshData m;
    Vec3 hs = size * 0.5f;
    for (const Face& f : kFaces) {
        std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                float a = i ? 1.0f : -1.0f, b = j ? -1.0f : 1.0f;
                // Scaling by half sizes stretches each axis separately: size (2,4,6) takes corner
                // (1,1,1) to (1,2,3). Normals lie along an axis and need no correction.
                Vec3 p = Scale(f.normal + f.right * a + f.up * b, hs);
                m.vertices.push_back({p, f.normal, {float(i), float(j)}});
            }
        AddGridIndices(m, base, 2);
    }
    FixWinding(m);
    return m;
}

MeshData BuildPlane(float width, float depth, Vec2 uvTiles) {
    MeshData m;
    float hw = width * 0.5f, hd = depth * 0.5f;
    // Seen from above with the camera at -z: +z is up in the image.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // Row j = 0 is the far edge at +z and gets v = 0.
            Vec3 p{i ? hw : -hw, 0, j ? -hd : hd};
            // Tile counts above 1 push uvs past 1, which repeats the texture only if its wrap mode
            // does.
            m.vertices.push_back({p, {0, 1, 0}, {float(i) * uvTiles.x, float(j) * uvTiles.y}});
        }
    AddGridIndices(m, 0, 2);
    FixWinding(m);
    return m;
}

MeshData BuildQuad(float width, float height) {
    MeshData m;
    float hw = width * 0.5f, hh = height * 0.5f;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            m.vertices.push_back({{i ? hw : -hw, j ? -hh : hh, 0}, {0, 0, -1}, {float(i), float(j)}});
    AddGridIndices(m, 0, 2);
    FixWinding(m);
    return m;
}

MeshData BuildSphere(float radius, int rings, int sectors) {
    MeshData m;
    rings = std::clamp(rings, 2, 128);
    sectors = std::clamp(sectors, 3, 256);
    // Both loops include their end, so the first and last columns share positions but carry u = 0
    // and u = 1. Sharing those vertices would squeeze the whole texture backwards into the last
    // strip.
    for (int j = 0; j <= rings; ++j) {
        float v = float(j) / rings;
        float theta = v * kPi;  // 0 at the top
        for (int i = 0; i <= sectors; ++i) {
            float u = float(i) / sectors;
            float phi = u * 2 * kPi;
            // Column 0 faces -z, and a quarter of the way round, u = 0.25, the equator points to
            // +x.
            Vec3 n{std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi)};
            m.vertices.push_back({n * radius, n, {u, v}});
        }
    }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < sectors; ++i) {
            std::uint32_t a = j * (sectors + 1) + i, b = a + 1, c = a + sectors + 2, d = a + sectors + 1;
            // At the top pole a and b coincide, and at the bottom c and d do, so the triangle
            // using both is left out. That leaves 2 * sectors * (rings - 1) triangles.
            if (j != 0) m.indices.insert(m.indices.end(), {a, b, c});
            if (j != rings - 1) m.indices.insert(m.indices.end(), {a, c, d});
        }
    FixWinding(m);
    return m;
}

MeshData BuildRing(float innerRadius, float outerRadius, int segments) {
    MeshData m;
    segments = std::clamp(segments, 3, 512);
    // The hole can't exceed the outer edge. An inner radius of 0 gives a disc, with one triangle
    // of each pair collapsed at the centre.
    innerRadius = std::max(0.0f, std::min(innerRadius, outerRadius));
    // The final step repeats the starting angle with u = 1 to close the texture.
    for (int i = 0; i <= segments; ++i) {
        float a = float(i) / segments * 2 * kPi;
        Vec3 d{std::cos(a), 0, std::sin(a)};
        float u = float(i) / segments;
        m.vertices.push_back({d * outerRadius, {0, 1, 0}, {u, 0}});
        m.vertices.push_back({d * innerRadius, {0, 1, 0}, {u, 1}});
    }
    for (int i = 0; i < segments; ++i) {
        // Vertices alternate outer and inner, so segment 0 uses 0 and 2 outside, 1 and 3 inside.
        std::uint32_t o0 = i * 2, i0 = o0 + 1, o1 = o0 + 2, i1 = o0 + 3;
        m.indices.insert(m.indices.end(), {o0, o1, i1, o0, i1, i0});
    }
    FixWinding(m);
    return m;
}

MeshData BuildArrow(float length, float shaftWidth, float headWidth, float headLength) {
    MeshData m;
    // A head longer than the arrow takes its whole length, leaving no shaft. `length` must not be
    // negative, as clamp needs ordered bounds.
    headLength = std::clamp(headLength, 0.0f, length);
    float shaftEnd = length - headLength, sw = shaftWidth * 0.5f, hw = headWidth * 0.5f;
    // The arrow lies flat and points to +z from the origin: four shaft corners, then three for the
    // head, whose base has its own width.
    const Vec2 pts[7] = {{-sw, 0}, {sw, 0}, {sw, shaftEnd}, {-sw, shaftEnd}, {-hw, shaftEnd}, {hw, shaftEnd},
                         {0, length}};
    // The tip gets v = 0 and the tail v = 1, while u spans the head's width. The small minimums
    // prevent division by zero.
    for (const Vec2& p : pts)
        m.vertices.push_back({{p.x, 0, p.y}, {0, 1, 0}, {(p.x + hw) / std::max(headWidth, 1e-6f),
                                                        1.0f - p.y / std::max(length, 1e-6f)}});
    m.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6};
    FixWinding(m);
    return m;
}

}  // namespace engine
