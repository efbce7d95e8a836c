/*
 * Checks how mesh renderers share named materials until one of them is changed, how their shape
 * fields turn into geometry, and when a renderer is listed for drawing. The fixture empties the
 * shared material library and makes a new world with one scene before a test runs, so tints can be
 * compared with the library's and log lines counted from zero. Tests then build nodes through one
 * helper, change a renderer, and look both at it and at a neighbour or the library for side
 * effects.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Node.h"
#include "engine/core/Registry.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/RegisterSceneComponents.h"
#include "tests/engine/scene/SceneTestSupport.h"

using namespace engine;
using engine::test::LogCapture;

namespace {

class MeshRendererTest : public ::testing::Test {
protected:
    // The asset roots go in first because that call also empties the material library. Component
    // types are registered before a template can name them.
    void SetUp() override {
        test::UseTestAssets();
        RegisterSceneComponents();
        world = std::make_unique<World>();
        world->CreateScene("Test");
    }
    // The returned pointer owns nothing: the renderer belongs to its node, and the node to the
    // world.
    MeshRenderer* Block(const char* name, const char* material) {
        auto* r = world->CreateNode(name)->AddComponent<MeshRenderer>();
        r->material = material;
        return r;
    }
    std::unique_ptr<World> world;
};

constexpr Color kRed{1, 0, 0, 1};

TEST_F(MeshRendererTest, ColourChangeStaysOnItsOwnInstance) {
    MeshRenderer* a = Block("A", "Emoji/3");
    MeshRenderer* b = Block("B", "Emoji/3");
    // A copy by value, taken before the change, so that a write reaching the library's own
    // material would show up in the later comparisons.
    Color shared = MaterialLibrary::Shared().Get("Emoji/3")->material.Tint();
    EXPECT_FALSE(a->HasOwnMaterial());

    a->SetColor("_Color", kRed);

    EXPECT_TRUE(a->HasOwnMaterial());
    EXPECT_EQ(a->GetColor("_Color"), kRed);
    EXPECT_EQ(b->GetColor("_Color"), shared);
    EXPECT_FALSE(b->HasOwnMaterial());
    EXPECT_EQ(MaterialLibrary::Shared().Get("Emoji/3")->material.Tint(), shared);
    // The instance is made once and then kept.
    EXPECT_EQ(&a->GetMaterial(), &a->GetMaterial());
    // b's own instance starts from the shared material, not from a's changes.
    EXPECT_EQ(b->GetMaterial().Tint(), shared);
}

TEST_F(MeshRendererTest, GradientBackgroundColoursChangeOnTheInstanceOnly) {
    MeshRenderer* bg = Block("Background", "Background");
    MeshRenderer* other = Block("Other", "Background");
    bg->SetColor("_ColorTop", kRed);
    bg->SetColor("_Color", Color::White());
    Color top, bottom;
    // For this material the gradient's top is read back from _ColorTop and its bottom from _Color.
    bg->CurrentMaterial().GradientColors(top, bottom);
    EXPECT_EQ(top, kRed);
    EXPECT_EQ(bottom, Color::White());
    other->CurrentMaterial().GradientColors(top, bottom);
    EXPECT_NE(top, kRed);
}

TEST_F(MeshRendererTest, SwappingMaterialDropsTheOldInstance) {
    MeshRenderer* a = Block("A", "Emoji/3");
    a->SetColor("_Color", kRed);
    // Setting a material by name discards the red instance, so the tint read next is the library's
    // for Emoji/4.
    a->SetMaterial("Emoji/4");
    EXPECT_FALSE(a->HasOwnMaterial());
    EXPECT_EQ(a->MaterialName(), "Emoji/4");
    EXPECT_EQ(a->GetColor("_Color"), MaterialLibrary::Shared().Get("Emoji/4")->material.Tint());

    Material custom = Material::Unlit({0, 1, 0, 1});
    // Passing a Material instead of a name makes HasOwnMaterial true at once, with no colour
    // change needed.
    a->SetMaterial(custom);
    EXPECT_TRUE(a->HasOwnMaterial());
    EXPECT_EQ(a->CurrentMaterial().kind, ShaderKind::Unlit);
    EXPECT_EQ(a->Texture(), nullptr);
}

TEST_F(MeshRendererTest, MissingMaterialDrawsTheDefaultWithOneLogLine) {
    LogCapture logs;
    MeshRenderer* a = Block("A", "Nope");
    MeshRenderer* b = Block("B", "Nope");
    EXPECT_EQ(a->CurrentMaterial().Tint(), MaterialLibrary::Shared().Default()->material.Tint());
    // A second renderer asks for the same missing name, this time through the call that makes an
    // own instance. The count must stay 1, so the report is not repeated per renderer.
    b->GetMaterial();
    EXPECT_EQ(logs.Count("[Material]", "'Nope'"), 1);
}

TEST_F(MeshRendererTest, TemplateFieldsChooseTheShape) {
    auto tmpl = Template::Parse("Test/Marker", R"({
        "name": "Marker",
        "components": [ { "type": "MeshRenderer", "mesh": "Ring", "innerRadius": 0.55, "radius": 0.68,
                          "segments": 40, "material": "AimMarker", "castShadows": false } ] })");
    ASSERT_TRUE(tmpl);
    Node* n = world->Instantiate(tmpl.get());
    ASSERT_TRUE(n);
    auto* r = n->GetComponent<MeshRenderer>();
    ASSERT_TRUE(r);
    const MeshShape& s = r->Shape();
    EXPECT_EQ(s.kind, MeshKind::Ring);
    // For a ring, p[0] is the inner radius and p[1] the outer one.
    EXPECT_FLOAT_EQ(s.p[0], 0.55f);
    EXPECT_FLOAT_EQ(s.p[1], 0.68f);
    EXPECT_EQ(s.segments, 40);
    EXPECT_FALSE(r->castShadows);
    // The template gives no blend mode, so Alpha has to come from the AimMarker material.
    EXPECT_EQ(r->CurrentMaterial().blend, BlendMode::Alpha);
}

TEST_F(MeshRendererTest, UnknownMeshKindLogsOnceAndDrawsABox) {
    LogCapture logs;
    MeshRenderer* r = Block("A", "Board");
    r->mesh = "Teapot";
    // Assigning the field notifies nobody, so this call tells the renderer to work its shape out
    // again.
    r->ShapeChanged();
    EXPECT_EQ(r->Shape().kind, MeshKind::Box);
    r->Shape();
    EXPECT_EQ(logs.Count("[Scene]", "Teapot"), 1);
}

TEST_F(MeshRendererTest, EveryKindBuildsGeometry) {
    for (const char* kind : {"RoundedCube", "Box", "Plane", "Sphere", "Ring", "Arrow"}) {
        SCOPED_TRACE(kind);
        MeshRenderer* r = Block(kind, "Board");
        r->mesh = kind;
        r->ShapeChanged();
        MeshData d = BuildMeshData(r->Shape());
        EXPECT_GT(d.vertices.size(), 3u);
        // Indices describe triangles, so they come in threes. Zero would pass this check too,
        // which is why the next one rules it out.
        EXPECT_EQ(d.indices.size() % 3, 0u);
        EXPECT_GT(d.indices.size(), 0u);
    }
}

TEST_F(MeshRendererTest, OnlyEnabledRenderersAreListed) {
    MeshRenderer* a = Block("A", "Board");
    MeshRenderer* b = Block("B", "Board");
    // Searches by pointer value and does not dereference it, which matters for the last check,
    // made after b's node was destroyed.
    auto listed = [](MeshRenderer* r) {
        const auto& items = MeshRenderer::All().Items();
        return std::find(items.begin(), items.end(), r) != items.end();
    };
    EXPECT_TRUE(listed(a));
    a->GetNode()->SetActive(false);
    EXPECT_FALSE(listed(a));
    a->GetNode()->SetActive(true);
    EXPECT_TRUE(listed(a));
    world->Destroy(b->GetNode());
    // A destroyed node is checked after a frame has run, while the deactivation above has to show
    // at once.
    world->RunFrame(0.02f);
    EXPECT_FALSE(listed(b));
}

}  // namespace
