// Draws one procedural mesh with a material. The material comes from the library by name and is
// shared until code asks for GetMaterial(), which makes the renderer its own instance: changing one
// block's colour never changes another's.
//   { "type": "MeshRenderer", "mesh": "RoundedCube", "size": [1, 1, 1], "cornerRadius": 0.16,
//     "material": "Emoji/3", "castShadows": true }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/render/MeshData.h"
#include "engine/scene/MaterialLibrary.h"
#include "engine/scene/Roster.h"

namespace engine {

class Mesh;

enum class MeshKind : uint8_t { RoundedCube, Box, Plane, Sphere, Ring, Arrow };

// Everything that decides a mesh's geometry; renderers with equal shapes share one GPU mesh.
struct MeshShape {
    MeshKind kind = MeshKind::RoundedCube;
    float p[6] = {};
    int segments = 0;
    bool operator==(const MeshShape&) const = default;
};

// Parses "RoundedCube", "Box", ...; false for anything else.
bool ParseMeshKind(std::string_view name, MeshKind& out);
MeshData BuildMeshData(const MeshShape& shape);

class MeshRenderer : public Component {
public:
    ~MeshRenderer() override;

    // Designer fields. Which ones a kind reads:
    //   RoundedCube: size.x (edge), cornerRadius, segments   Box: size
    //   Plane: size.x by size.z, uvTiles                      Sphere: radius, segments (rings)
    //   Ring: innerRadius, radius, segments                   Arrow: length, shaftWidth, headWidth, headLength
    std::string mesh = "RoundedCube";
    Vec3 size{1, 1, 1};
    float cornerRadius = 0.12f;
    float radius = 0.5f;
    float innerRadius = 0.4f;
    int segments = 0;  // 0: the kind's own default
    Vec2 uvTiles{1, 1};
    float length = 1.0f, shaftWidth = 0.18f, headWidth = 0.45f, headLength = 0.35f;
    std::string material;
    bool castShadows = true;
    bool receiveShadows = true;

    void Fields(FieldVisitor& v) override;

    // The renderer's own material instance, copied from the shared one on first access.
    Material& GetMaterial();
    // What is drawn: the own instance when there is one, else the shared material.
    const Material& CurrentMaterial();
    bool HasOwnMaterial() const { return own_.has_value(); }
    // Swaps the material; the next GetMaterial() makes a fresh instance of the new one.
    void SetMaterial(std::string_view name);
    void SetMaterial(MaterialHandle asset);
    void SetMaterial(const Material& material);  // taken as this renderer's own instance
    const std::string& MaterialName() const;
    // Sets a named colour on the own instance ("_Color", "_ColorTop", ...).
    void SetColor(std::string_view property, Color color);
    Color GetColor(std::string_view property);

    // The shape from the fields (an unknown kind logs once and draws a box).
    const MeshShape& Shape();
    // Call after changing shape fields from code.
    void ShapeChanged() { shapeReady_ = false; gpuMesh_ = nullptr; }

    // For the scene renderer: the picture the library loads for this material, if any.
    TextureSlot* Texture();

    static const Roster<MeshRenderer>& All() { return roster_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class SceneRenderer;
    const MaterialAsset& Asset();

    const Mesh* gpuMesh_ = nullptr;  // the scene renderer's mesh for Shape()
    uint64_t gpuOwner_ = 0;          // which scene renderer made it

    MaterialHandle asset_;
    std::optional<Material> own_;
    std::shared_ptr<TextureSlot> ownTexture_;
    MeshShape shape_;
    bool shapeReady_ = false;
    static Roster<MeshRenderer> roster_;
};

}  // namespace engine
