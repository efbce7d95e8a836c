// Keeps a label in the current language: its text from an identifier, refreshed when enabled and
// on every language change. AutoLoadLocalizationUGUI serves interface labels, AutoLoadLocalization
// world labels, and CalculatorQuestionLocalization fills a text's {0} and {1} with two numbers.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class WorldLabel;
namespace ui {
class Label;
}
}  // namespace engine

class AutoLoadLocalizationUGUI : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    void OnLanguageChanged();

    std::string String_ID;
    engine::Ref<engine::ui::Label> UpdateText;
    bool isUpperCase = false;

protected:
    void Start() override;
    void OnEnable() override { OnLanguageChanged(); }
    void OnDestroy() override;
};

class AutoLoadLocalization : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    virtual void OnLanguageChanged();

    std::string String_ID;
    engine::Ref<engine::WorldLabel> UpdateText;

protected:
    // Overridable, and the refresh they subscribe is the overriding one.
    void Start() override;
    void OnEnable() override { OnLanguageChanged(); }
    void OnDestroy() override;
    // The looked-up text as the label will show it.
    virtual std::string Compose(std::string text) { return text; }
};

class CalculatorQuestionLocalization : public AutoLoadLocalization {
public:
    void Fields(engine::FieldVisitor& v) override;

    float result = 1;
    float steps = 2;

protected:
    std::string Compose(std::string text) override;
};

// Upper case of UTF-8 text, letters of every script that has cases.
std::string ToUpperText(std::string_view text);
// "{0}" and "{1}" replaced by the two numbers, written as plain decimals.
std::string FormatTwoNumbers(std::string_view format, float first, float second);
