// The language picker: one button per language, each with the language's own name in its own script;
// the current one in the active look. Choosing another loads it, announces the change and closes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/text/FontLibrary.h"
#include "ui/UIView.h"

class CustomizeButton;
class LanguageData;
struct LanguageInfo;

class LanguagesView : public UIView {
public:
    void Fields(engine::FieldVisitor& v) override;
    void OnLoaded() override;
    void OnButtonPressed(CustomizeButton* button);

    std::string languageDataPath;
    std::shared_ptr<LanguageData> languageData;
    engine::TemplateRef buttonTemplate;
    engine::Ref<engine::Node> Content;
    bool onClick = false;

    const std::vector<engine::Ref<CustomizeButton>>& Buttons() const { return buttons_; }

protected:
    void OnDestroy() override;

private:
    // The font chain a language's name is written in: its own font, opened from its package if needed.
    std::string NameFont(const LanguageInfo& info);

    std::vector<engine::Ref<CustomizeButton>> buttons_;
    std::vector<engine::FontId> openedFonts_;
};
