// One background colour pair the level can pick from; the list is set on the game manager's object.
#pragma once

#include <string>

#include "engine/core/Fields.h"
#include "engine/math/Math.h"

namespace Plumdrop {

struct BackgroundColorInfo {
    std::string Name = "Blue Sky";  // designer's label
    engine::Color topColor{1, 1, 1, 1};
    engine::Color bottomColor{0, 1, 0, 1};

    void Fields(engine::FieldVisitor& v) {
        v.Field("Name", Name);
        v.Field("topColor", topColor);
        v.Field("bottomColor", bottomColor);
    }
};

}  // namespace Plumdrop
