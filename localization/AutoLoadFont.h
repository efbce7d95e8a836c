// Gives a label the current language's font, material and (interface labels) size class; refreshed
// when enabled and on every language change.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "localization/LanguageInfo.h"

namespace engine {
class WorldLabel;
namespace ui {
class Label;
}
}  // namespace engine

class AutoLoadFontUGUI : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    void OnLanguageChanged();

    engine::Ref<engine::ui::Label> UpdateText;
    bool IsOutlineText = false;
    FONT_SIZE fontSize = FONT_SIZE::MEDIUM;
    bool ShouldUpdateFontSize = true;

protected:
    void Start() override;
    void OnEnable() override { OnLanguageChanged(); }
    void OnDestroy() override;
};

class AutoLoadFont : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    void OnLanguageChanged();

    engine::Ref<engine::WorldLabel> UpdateText;
    bool IsOutlineText = false;

protected:
    void Start() override;
    void OnEnable() override { OnLanguageChanged(); }
    void OnDestroy() override;
};
