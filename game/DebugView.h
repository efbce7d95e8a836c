// The tester's log view: the console's log as coloured text (rebuilt on every log change with one
// reused builder), a command line, and buttons to show the console, hide the HUD and reset the game.
// Opened from the HUD's debug button once debug mode is armed.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "ui/UIView.h"

namespace engine {
class Node;
namespace ui {
class Label;
class ScrollArea;
class TextInput;
}  // namespace ui
}  // namespace engine

class HUDView;

class DebugView : public UIView {
public:
    static constexpr const char* kPath = "UI/Views/DebugView";

    void Fields(engine::FieldVisitor& v) override;

    void OnLoaded() override;
    void OnUnloaded() override;
    void OnBackAndroid() override { OnClose(); }

    void Init(HUDView* hudView);
    void UpdateLog();
    void ForceScrollLogToBottom();
    void ToggleConsole();
    void ToggleHUD();
    void ResetGame();
    void EnterCommand();
    // A coin flies from the middle of the screen to the counter (shown when coins are added).
    void FlyCoin();
    static constexpr const char* kFlyingCoinPath = "UI/Effects/FlyingCoin";

    bool IsConsoleShown() const { return showConsole; }
    const std::string& BuiltText() const { return stringBuilder; }
    HUDView* Hud() const { return hud.Get(); }

    engine::Ref<engine::ui::Label> logText;
    engine::Ref<engine::ui::Label> lvName;
    engine::Ref<engine::ui::TextInput> commandInput;
    engine::Ref<engine::Node> consolePanel;
    engine::Ref<engine::ui::ScrollArea> logScrollRect;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    engine::Ref<HUDView> hud;
    std::string stringBuilder;
    bool showConsole = false;
    void Unsubscribe();
    void OnMoneyChanged();

    int subscription_ = 0;
    int moneyToken_ = 0;
    int lastMoney_ = 0;
    engine::Ref<engine::Component> moneyEvent_;
};
