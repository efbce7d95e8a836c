// What one block value looks like: the material on a block and the sprite views show.
#pragma once

#include <string>

#include "engine/core/Fields.h"
#include "engine/math/Math.h"

namespace Plumdrop {

struct EmojiInfo {
    std::string Name = "Emoji";  // designer's label
    std::string mat;             // material name in the material library; empty: none
    std::string sprite;          // sprite name in the emoji atlas; empty: none
    int level = 0;

    void Fields(engine::FieldVisitor& v) {
        v.Field("Name", Name);
        v.Field("mat", mat);
        v.Field("sprite", sprite);
        v.Field("level", level);
    }

    // The material's "_Color"; opaque white without a material.
    engine::Color GetColor() const;
};

}  // namespace Plumdrop
