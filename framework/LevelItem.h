// Root of every level item: a scene component a level registers and drives.
#pragma once

#include "engine/core/Component.h"

namespace Base {

class LevelItem : public engine::Component {
public:
    ~LevelItem() override = default;
};

}  // namespace Base
