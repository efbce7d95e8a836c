// The few places the board touches rendering, effects and labels, kept in one file so the board's
// rules do not depend on how the scene corner draws things. Every call tolerates a missing target.
#pragma once

#include <string>
#include <string_view>

#include "engine/math/Math.h"

namespace engine {
class Node;
class World;
}  // namespace engine

namespace Plumdrop::scene {

// The renderer on `rendererNode` shows the named library material (its own instance).
void SetRendererMaterial(engine::Node* rendererNode, const std::string& materialName);
// A colour of the renderer's own material instance.
void SetRendererColor(engine::Node* rendererNode, std::string_view property, engine::Color value);
// A colour of the shared library material of that name (the sky).
void SetLibraryColor(const std::string& materialName, std::string_view property, engine::Color value);
// A colour of a library material; `fallback` when the material or colour is missing.
engine::Color LibraryColor(const std::string& materialName, std::string_view property, engine::Color fallback);
// Restarts every particle effect on the node and its children.
void PlayParticles(engine::Node* node);
// Sets the text of the world label on the node or its children.
void SetLabelText(engine::Node* node, const std::string& text);
// The main camera's node, or nothing.
engine::Node* MainCameraNode(engine::World& world);

}  // namespace Plumdrop::scene
