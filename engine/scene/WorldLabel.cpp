/*
 * Keeps the shared roster holding just the enabled labels, and exposes a label's fields and its
 * animated alpha by name.
 */
#include "engine/scene/WorldLabel.h"

#include "engine/core/Fields.h"

namespace engine {

Roster<WorldLabel> WorldLabel::roster_;

// Removal may already have run on disable or destroy, so Remove must accept a label no longer
// listed.
WorldLabel::~WorldLabel() { roster_.Remove(this); }

void WorldLabel::Fields(FieldVisitor& v) {
    v.Field("text", text);
    v.Field("color", color);
    v.Field("outlineColor", outlineColor);
    v.Field("outline", outline);
    v.Field("height", height);
    v.Field("pixelSize", pixelSize);
    v.Field("font", font);
    v.Field("screenOffset", screenOffset);
    v.Field("alpha", alpha);
}

void WorldLabel::OnAnimatedValue(std::string_view property, float value) {
    // SetAlpha clamps, so a track overshooting to 1.2 stores 1; other property names are ignored.
    if (property == "alpha") SetAlpha(value);
}

void WorldLabel::OnEnable() { roster_.Add(this); }
void WorldLabel::OnDisable() { roster_.Remove(this); }
void WorldLabel::OnDestroy() { roster_.Remove(this); }

}  // namespace engine
