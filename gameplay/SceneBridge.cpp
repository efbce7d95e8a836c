/*
 * Finds the component behind a node, or the main camera, and forwards one change to it; when the
 * target is absent the call ends quietly. Renderer changes share one lookup. Sky colours are
 * written to the live sky of the main camera, while colour reads go to the shared material
 * library, so the two do not touch the same material.
 */
#include "gameplay/SceneBridge.h"

#include <vector>

#include "engine/core/Node.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/MaterialLibrary.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/ParticleEffect.h"
#include "engine/scene/WorldLabel.h"

namespace Plumdrop::scene {

namespace {
// The node's own renderer wins; its children are searched only when it has none.
engine::MeshRenderer* RendererOn(engine::Node* node) {
    if (!engine::Exists(node)) return nullptr;
    if (auto* r = node->GetComponent<engine::MeshRenderer>()) return r;
    return node->GetComponentInChildren<engine::MeshRenderer>(true);
}
}  // namespace

void SetRendererMaterial(engine::Node* rendererNode, const std::string& materialName) {
    if (materialName.empty()) return;
    if (auto* r = RendererOn(rendererNode)) r->SetMaterial(materialName);
}

void SetRendererColor(engine::Node* rendererNode, std::string_view property, engine::Color value) {
    if (auto* r = RendererOn(rendererNode)) r->SetColor(property, value);
}

// Library materials are shared and read-only; the sky's live copy is the main camera's own instance.
void SetLibraryColor(const std::string& materialName, std::string_view property, engine::Color value) {
    engine::CameraComponent* cam = engine::CameraComponent::Main();
    if (!cam || !cam->HasSky()) return;
    // The write is dropped only when both names are known and differ. An empty name on either side
    // lets it through to whatever sky the camera has.
    if (!materialName.empty() && !cam->skyMaterial.empty() && cam->skyMaterial != materialName) return;
    cam->SkyMaterial().SetColor(property, value);
}

engine::Color LibraryColor(const std::string& materialName, std::string_view property, engine::Color fallback) {
    if (materialName.empty()) return fallback;
    engine::MaterialHandle m = engine::MaterialLibrary::Shared().Get(materialName);
    // A material flagged as default counts as missing, so the caller gets its own fallback colour.
    if (!m || m->isDefault) return fallback;
    return m->material.GetColor(property, fallback);
}

void PlayParticles(engine::Node* node) {
    if (!engine::Exists(node)) return;
    std::vector<engine::ParticleEffect*> effects;
    node->GetComponentsInChildren(effects, true);
    for (auto* e : effects) e->Play();
}

void SetLabelText(engine::Node* node, const std::string& text) {
    if (!engine::Exists(node)) return;
    // Only the first label found is changed.
    if (auto* label = node->GetComponentInChildren<engine::WorldLabel>(true)) label->SetText(text);
}

engine::Node* MainCameraNode(engine::World& /*world*/) {
    engine::CameraComponent* cam = engine::CameraComponent::Main();
    return cam ? cam->GetNode() : nullptr;
}

}  // namespace Plumdrop::scene
