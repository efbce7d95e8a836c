/*
 * Checks the mesh builders on the CPU, from their vertex and index arrays alone. One parameterized
 * test runs the same structural rules over a list of shapes: valid triangles, unit normals,
 * texture coordinates within 0 to 1 and outward winding. The separate rounded cube tests cover its
 * size, its flat faces and which way up an image appears on it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/MeshData.h"

namespace engine {
namespace {

struct Shape {
    std::string name;
    // A function instead of a finished mesh, so the shape is built inside the running test and not
    // while tests are being registered.
    std::function<MeshData()> build;
};

class MeshInvariants : public ::testing::TestWithParam<Shape> {};

TEST_P(MeshInvariants, IndicesInRangeNormalsUnitWindingOutward) {
    MeshData m = GetParam().build();
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // This has to be an ASSERT: the winding loop below indexes vertices with these values and
    // would read out of bounds if the test went on.
    for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    for (const Vertex& v : m.vertices) {
        EXPECT_NEAR(v.normal.Length(), 1.0f, 1e-4f);
        EXPECT_GE(v.uv.x, -1e-5f);
        EXPECT_LE(v.uv.x, 1 + 1e-5f);
        EXPECT_GE(v.uv.y, -1e-5f);
        EXPECT_LE(v.uv.y, 1 + 1e-5f);
    }
    // Counter-clockwise from outside is an inward algebraic cross product in this left-handed world.
    int wrong = 0, degenerate = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const Vertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]], &c = m.vertices[m.indices[t + 2]];
        // For an upward face take a=(0,0,0), b=(1,0,0), c=(0,0,1), which is counter-clockwise seen
        // from above. The cross product is (0,-1,0), against the +y normals, so the dot product is
        // negative and the triangle counts as correct.
        Vec3 n = Cross(b.position - a.position, c.position - a.position);
        if (n.Length() < 1e-9f) ++degenerate;
        else if (Dot(n, a.normal + b.normal + c.normal) > 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(degenerate, 0);
}

// The rounded cubes include both extremes: radius 0 has no rounding, and radius 0.5 on size 1
// leaves no flat face. The last argument turns the shape name into the test name, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Builders, MeshInvariants,
    ::testing::Values(Shape{"RoundedCube", [] { return BuildRoundedCube(1.0f, 0.15f, 4); }},
                      Shape{"SharpRoundedCube", [] { return BuildRoundedCube(2.0f, 0.0f, 4); }},
                      Shape{"FullyRoundCube", [] { return BuildRoundedCube(1.0f, 0.5f, 3); }},
                      Shape{"Box", [] { return BuildBox({1, 2, 3}); }},
                      Shape{"Plane", [] { return BuildPlane(4, 2); }}, Shape{"Quad", [] { return BuildQuad(1, 2); }},
                      Shape{"Sphere", [] { return BuildSphere(0.5f, 8, 16); }},
                      Shape{"Ring", [] { return BuildRing(0.4f, 0.5f, 24); }},
                      Shape{"Arrow", [] { return BuildArrow(); }}),
    [](const ::testing::TestParamInfo<Shape>& p) { return p.param.name; });

TEST(RoundedCube, FillsItsSizeAndKeepsFlatFacesFlat) {
    MeshData m = BuildRoundedCube(2.0f, 0.3f, 4);
    Vec3 lo = m.BoundsMin(), hi = m.BoundsMax();
    EXPECT_NEAR(lo.x, -1, 1e-5f);
    EXPECT_NEAR(hi.y, 1, 1e-5f);
    EXPECT_NEAR(hi.z, 1, 1e-5f);
    // Vertices at y = 1 lie on the flat top. Normals averaged with the rounded edge would tilt
    // here and shade the face as if it were curved.
    for (const Vertex& v : m.vertices)
        if (std::fabs(v.position.y - 1) < 1e-5f) {
            EXPECT_NEAR(v.normal.y, 1, 1e-4f);
        }
}

// The emoji must read upright on the face toward the camera (-z) and on the top.
TEST(RoundedCube, FaceUvsPutTheImageUpright) {
    MeshData m = BuildRoundedCube(1.0f, 0.1f, 2);
    for (const Vertex& v : m.vertices) {
        if (v.normal.z < -0.999f) {  // front: image left at -x, image top at +y
            // The tolerance is just above the corner radius of 0.1, so the image may span the
            // whole face or only its flat part. A mirrored image would miss by about 0.8 at x =
            // 0.4.
            EXPECT_NEAR(v.uv.x, v.position.x + 0.5f, 0.11f);
            EXPECT_NEAR(v.uv.y, 0.5f - v.position.y, 0.11f);
        }
        if (v.normal.y > 0.999f) {  // top: image top toward +z (away from the camera)
            EXPECT_NEAR(v.uv.x, v.position.x + 0.5f, 0.11f);
            EXPECT_NEAR(v.uv.y, 0.5f - v.position.z, 0.11f);
        }
    }
}

}  // namespace
}  // namespace engine
