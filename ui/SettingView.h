// The settings view: music and sound switches, language picker, theme, community chat, home,
// restart and the build version. The two switches double as the keys of a hidden code: music enters
// a dash, sound a dot; letters are decoded as Morse code and compared with the game manager's debug
// code, and a full match arms debug mode.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "ui/UIView.h"

namespace engine {
class Node;
namespace ui {
class Image;
class Label;
}  // namespace ui
}  // namespace engine

class StatusImage;

class SettingView : public UIView {
public:
    static constexpr const char* kPath = "UI/Views/SettingView";
    static constexpr int ACTIVE = 0;
    static constexpr int DEACTIVE = 1;
    // Seconds after a letter's first symbol at which it is decoded.
    static constexpr float CHEAT_LETTER_TIME = 1.0f;
    // Seconds without input after which a partly entered word is dropped.
    static constexpr float CHEAT_RESET_TIME = 5.0f;

    void Fields(engine::FieldVisitor& v) override;

    void OnLoaded() override;
    void OnClose() override;
    void OnBackAndroid() override { OnClose(); }

    // ---- buttons
    void OnMusicButtonPressed();
    void OnSFXButtonPressed();
    void OnLanguageButtonPressed();
    void OnTheme();
    void OnChatWithUsPressed();
    void OnHome();
    void OnResetGame();

    // The International Morse code of "a".."z" and "0".."9", dots as '0' and dashes as '1'.
    static const std::map<std::string, char>& MorseCodeMap();


    // ---- hidden code state (tests and the state dump read it)
    const std::string& CurrentCheatSignal() const { return currentCheatSignal; }
    const std::string& CurrentCheatWord() const { return currentCheatWord; }
    float CheatSignalTimer() const { return cheatSignalTimer; }

    // Template references.
    engine::Ref<StatusImage> musicImg, sfxImg;
    engine::Ref<engine::Node> musicButton, sfxButton;
    engine::Ref<engine::Node> crossPromoButton;
    engine::Ref<engine::ui::Image> languageImage;
    engine::Ref<engine::ui::Label> debugInfo;
    // Opened by the chat button when the configuration names no link.
    std::string defaultChatLink = "https://discord.gg/plumdrop";

protected:
    void Awake() override;
    void OnDestroy() override;
    // Has its own frame routine: the back key reaches it through the view manager.
    void Update() override;
    void LateUpdate() override;

private:
    void EnterSymbol(char c);
    void DecodeLetter();
    void OnLanguageChanged() { isDirty = true; }
    void Unsubscribe();

    float cheatSignalTimer = 0;
    std::string currentCheatSignal;
    std::string currentCheatWord;
    bool isDirty = false;
    bool onClick = false;
    bool subscribed_ = false;
};
