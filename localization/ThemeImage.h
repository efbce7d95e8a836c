// Swaps an image's sprite for the theme: one for dark, one for light; re-applied on every theme change.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Image;
}

class ThemeImage : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    void ApplyTheme();

    engine::Ref<engine::ui::Image> themeImage;
    std::string spDark;
    std::string spLight;

protected:
    void Start() override;
    void OnEnable() override { ApplyTheme(); }
    void OnDestroy() override;
};
