/*
 * Turns the designer fields of a mesh component into two cached things: a shape that decides its
 * geometry and a material to draw it with. Both are worked out on first use and dropped when
 * Fields() reads new values. The shared material sits in asset_; once own_ is filled it takes over
 * for drawing, and ownTexture_ then decides the picture. The roster follows enabling and
 * disabling, so it can be walked without searching the world.
 */
#include "engine/scene/MeshRenderer.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace engine {

Roster<MeshRenderer> MeshRenderer::roster_;

bool ParseMeshKind(std::string_view name, MeshKind& out) {
    static constexpr std::pair<std::string_view, MeshKind> kKinds[] = {
        {"RoundedCube", MeshKind::RoundedCube}, {"Box", MeshKind::Box},   {"Plane", MeshKind::Plane},
        {"Sphere", MeshKind::Sphere},           {"Ring", MeshKind::Ring}, {"Arrow", MeshKind::Arrow},
    };
    for (const auto& [n, k] : kKinds)
        if (n == name) {
            out = k;
            return true;
        }
    return false;
}

// The meaning of each p slot depends on the kind and must match what Shape() writes. A segments
// value of 0 or less picks the default given here.
MeshData BuildMeshData(const MeshShape& s) {
    switch (s.kind) {
        case MeshKind::RoundedCube: return BuildRoundedCube(s.p[0], s.p[1], s.segments > 0 ? s.segments : 4);
        case MeshKind::Box: return BuildBox({s.p[0], s.p[1], s.p[2]});
        case MeshKind::Plane: return BuildPlane(s.p[0], s.p[1], {s.p[2], s.p[3]});
        case MeshKind::Sphere: {
            // The second count follows the first: the default 16 rings give 32.
            int rings = s.segments > 0 ? s.segments : 16;
            return BuildSphere(s.p[0], rings, rings * 2);
        }
        case MeshKind::Ring: return BuildRing(s.p[0], s.p[1], s.segments > 0 ? s.segments : 64);
        case MeshKind::Arrow: return BuildArrow(s.p[0], s.p[1], s.p[2], s.p[3]);
    }
    return BuildBox();
}

// Remove() does nothing for an absent item, so this is harmless after OnDisable() and still leaves
// no dangling pointer without it.
MeshRenderer::~MeshRenderer() { roster_.Remove(this); }

void MeshRenderer::Fields(FieldVisitor& v) {
    v.Field("mesh", mesh);
    v.Field("size", size);
    v.Field("cornerRadius", cornerRadius);
    v.Field("radius", radius);
    v.Field("innerRadius", innerRadius);
    v.Field("segments", segments);
    v.Field("uvTiles", uvTiles);
    v.Field("length", length);
    v.Field("shaftWidth", shaftWidth);
    v.Field("headWidth", headWidth);
    v.Field("headLength", headLength);
    v.Field("material", material);
    v.Field("castShadows", castShadows);
    v.Field("receiveShadows", receiveShadows);
    // A visitor that is not reading leaves the fields alone, so the caches and any private
    // material survive it.
    if (v.Reading()) {
        ShapeChanged();
        asset_.reset();  // the designer's material is looked up on first use
        own_.reset();
        ownTexture_.reset();
    }
}

void MeshRenderer::OnEnable() { roster_.Add(this); }
void MeshRenderer::OnDisable() { roster_.Remove(this); }
void MeshRenderer::OnDestroy() { roster_.Remove(this); }

const MaterialAsset& MeshRenderer::Asset() {
    if (!asset_) asset_ = MaterialLibrary::Shared().Get(material);
    return *asset_;
}

Material& MeshRenderer::GetMaterial() {
    if (!own_) {
        const MaterialAsset& a = Asset();
        own_ = a.material;
        // The material's own texture stays empty in the library, so the slot has to travel with
        // the copy or the picture would be lost.
        ownTexture_ = a.texture;
    }
    return *own_;
}

const Material& MeshRenderer::CurrentMaterial() { return own_ ? *own_ : Asset().material; }

void MeshRenderer::SetMaterial(std::string_view name) { SetMaterial(MaterialLibrary::Shared().Get(name)); }

void MeshRenderer::SetMaterial(MaterialHandle asset) {
    // A null handle becomes the library's default, so asset_ can be dereferenced afterwards.
    asset_ = asset ? std::move(asset) : MaterialLibrary::Shared().Default();
    own_.reset();
    ownTexture_.reset();
}

void MeshRenderer::SetMaterial(const Material& m) {
    Asset();  // keeps a name to report
    own_ = m;
    // The given material did not come from the library, so the old asset's picture must not be
    // applied to it.
    ownTexture_.reset();
}

const std::string& MeshRenderer::MaterialName() const {
    // Static, because the caller receives a reference that has to outlive this call.
    static const std::string kNone;
    return asset_ ? asset_->name : kNone;
}

void MeshRenderer::SetColor(std::string_view property, Color color) { GetMaterial().SetColor(property, color); }

Color MeshRenderer::GetColor(std::string_view property) { return CurrentMaterial().GetColor(property); }

TextureSlot* MeshRenderer::Texture() {
    // Null here means no library picture, even when the shared asset behind it has one.
    if (own_) return ownTexture_.get();
    return Asset().texture.get();
}

const MeshShape& MeshRenderer::Shape() {
    if (shapeReady_) return shape_;
    // Set before parsing, so an unknown kind warns once and not again until ShapeChanged().
    shapeReady_ = true;
    MeshShape s;
    if (!ParseMeshKind(mesh, s.kind)) {
        log::Warning("[Scene]", "unknown mesh kind '" + mesh + "' on '" + GetNode()->Name() + "': drawing a box");
        s.kind = MeshKind::Box;
    }
    s.segments = segments;
    switch (s.kind) {
        case MeshKind::RoundedCube: s.p[0] = size.x; s.p[1] = cornerRadius; break;
        case MeshKind::Box: s.p[0] = size.x; s.p[1] = size.y; s.p[2] = size.z; break;
        case MeshKind::Plane: s.p[0] = size.x; s.p[1] = size.z; s.p[2] = uvTiles.x; s.p[3] = uvTiles.y; break;
        case MeshKind::Sphere: s.p[0] = radius; break;
        case MeshKind::Ring: s.p[0] = innerRadius; s.p[1] = radius; break;
        case MeshKind::Arrow: s.p[0] = length; s.p[1] = shaftWidth; s.p[2] = headWidth; s.p[3] = headLength; break;
    }
    // Slots the kind does not use stay zero, so a field it ignores cannot make two shapes compare
    // unequal.
    shape_ = s;
    return shape_;
}

}  // namespace engine
