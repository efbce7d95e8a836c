/*
 * Adds up frame time until a node's lifetime is reached and destroys the node, and writes a score
 * with a plus sign into a label.
 */
#include "gameplay/Effects.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "gameplay/SceneBridge.h"

namespace Plumdrop {

void SelfDestroy::Fields(engine::FieldVisitor& v) { v.Field("lifetime", lifetime); }

void SelfDestroy::Update() {
    // Nothing resets this sum when the component is enabled again.
    elapsed_ += GetWorld().GetTime().Delta();
    if (elapsed_ >= lifetime) GetWorld().Destroy(GetNode());
}

}  // namespace Plumdrop

void ObjScore::Fields(engine::FieldVisitor& v) { v.Field("txtScore", txtScore); }

void ObjScore::SetScore(int s) {
    text_ = "+" + std::to_string(s);
    Plumdrop::scene::SetLabelText(txtScore.Get(), text_);
}
