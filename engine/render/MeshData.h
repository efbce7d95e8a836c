// Geometry on the CPU: interleaved position/normal/uv and triangle indices, plus the procedural shapes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;  // (0, 0) is the top-left of the image, as textures are stored
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside

    Vec3 BoundsMin() const;
    Vec3 BoundsMax() const;
};

// A cube of edge `size` centred on the origin with edges rounded to `radius` (clamped to half the edge).
// Each face maps the whole texture upright: the top face (+y) reads from the -z side, the side faces
// read as seen from outside; `segments` is the number of steps around each rounded edge.
MeshData BuildRoundedCube(float size = 1.0f, float radius = 0.12f, int segments = 3);
// A box with flat faces, 24 vertices, the same face UV layout as the rounded cube.
MeshData BuildBox(Vec3 size = {1, 1, 1});
// A plane in XZ facing +y, centred on the origin; uv spans it once per `uvTiles`.
MeshData BuildPlane(float width = 1.0f, float depth = 1.0f, Vec2 uvTiles = {1, 1});
// A quad in XY facing -z (toward a camera looking along +z), centred on the origin.
MeshData BuildQuad(float width = 1.0f, float height = 1.0f);
MeshData BuildSphere(float radius = 0.5f, int rings = 12, int sectors = 24);
// A flat ring in XZ facing +y (aim marker under a block).
MeshData BuildRing(float innerRadius = 0.4f, float outerRadius = 0.5f, int segments = 48);
// A flat arrow in XZ facing +y, pointing along +z from the origin (aim direction).
MeshData BuildArrow(float length = 1.0f, float shaftWidth = 0.18f, float headWidth = 0.45f, float headLength = 0.35f);

// Reorders each triangle whose winding disagrees with its vertex normals. Builders call it; loaders may too.
void FixWinding(MeshData& mesh);

}  // namespace engine
