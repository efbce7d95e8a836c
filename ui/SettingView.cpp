/*
 * Runs the settings view: each sound switch reads the current state from the sound system, sets
 * the opposite and updates its indicator. The same two presses append symbols that Update turns
 * into letters once their time is up; DecodeLetter then checks each letter against the debug code
 * and arms debug mode on the last one. A language change only marks the picture as stale, and
 * LateUpdate replaces it later. OnHome and OnClose share the onClick flag, so just one of them can
 * take the view away.
 */
#include "ui/SettingView.h"

#include <cctype>

#include "audio/ExSoundIDs.h"
#include "audio/SoundSystem.h"
#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/HandlerTable.h"
#include "engine/text/EmojiAtlas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIResources.h"
#include "engine/ui/Label.h"
#include "game/EventListener.h"
#include "game/Game.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "localization/LanguageInfo.h"
#include "localization/Localization.h"
#include "localization/ThemeController.h"
#include "services/GameApplication.h"
#include "services/HapticFeedback.h"
#include "services/Logger.h"
#include "ui/HUDView.h"
#include "ui/RegisterViewComponents.h"
#include "ui/StatusImage.h"
#include "ui/UIManager.h"

namespace {
constexpr std::string_view kTag = "[Settings]";

bool IsWebLink(std::string_view url) {
    auto starts = [&](std::string_view p) {
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return starts("https://") || starts("http://");
}

void RestartCurrentLevel() {
    // The level is looked up at the moment of the restart, so a callback that runs late holds no
    // pointer to an old one.
    if (Plumdrop::Level* level = Plumdrop::Level::FromHost()) level->OnRestartGame();
}
}  // namespace

void SettingView::Fields(engine::FieldVisitor& v) {
    UIView::Fields(v);
    v.Field("musicImg", musicImg);
    v.Field("sfxImg", sfxImg);
    v.Field("musicButton", musicButton);
    v.Field("sfxButton", sfxButton);
    v.Field("crossPromoButton", crossPromoButton);
    v.Field("languageImage", languageImage);
    v.Field("debugInfo", debugInfo);
    v.Field("defaultChatLink", defaultChatLink);
}

const std::map<std::string, char>& SettingView::MorseCodeMap() {
    static const std::map<std::string, char> map = {
        {"01", 'a'},    {"1000", 'b'},  {"1010", 'c'},  {"100", 'd'},   {"0", 'e'},     {"0010", 'f'},
        {"110", 'g'},   {"0000", 'h'},  {"00", 'i'},    {"0111", 'j'},  {"101", 'k'},   {"0100", 'l'},
        {"11", 'm'},    {"10", 'n'},    {"111", 'o'},   {"0110", 'p'},  {"1101", 'q'},  {"010", 'r'},
        {"000", 's'},   {"1", 't'},     {"001", 'u'},   {"0001", 'v'},  {"011", 'w'},   {"1001", 'x'},
        {"1011", 'y'},  {"1100", 'z'},  {"11111", '0'}, {"01111", '1'}, {"00111", '2'}, {"00011", '3'},
        {"00001", '4'}, {"00000", '5'}, {"10000", '6'}, {"11000", '7'}, {"11100", '8'}, {"11110", '9'},
    };
    return map;
}

void SettingView::Awake() {
    UIView::Awake();
    auto& h = views::Handlers(*this);
    h.RegisterHandler("OnMusicButtonPressed", [this] { OnMusicButtonPressed(); });
    h.RegisterHandler("OnSFXButtonPressed", [this] { OnSFXButtonPressed(); });
    h.RegisterHandler("OnLanguageButtonPressed", [this] { OnLanguageButtonPressed(); });
    h.RegisterHandler("OnTheme", [this] { OnTheme(); });
    h.RegisterHandler("OnChatWithUsPressed", [this] { OnChatWithUsPressed(); });
    h.RegisterHandler("OnHome", [this] { OnHome(); });
    h.RegisterHandler("OnResetGame", [this] { OnResetGame(); });
    h.RegisterHandler("OnClose", [this] { OnClose(); });
}

void SettingView::OnLoaded() {
    // Makes LateUpdate set the language picture for the language already in use, without waiting
    // for a change event.
    isDirty = true;
    if (EventListener* hub = EventListener::Instance()) {
        hub->LanguageChangedEvents.Add(this, &SettingView::OnLanguageChanged);
        subscribed_ = true;
    }
    onClick = false;
    (void)MorseCodeMap();
    currentCheatWord.clear();
    currentCheatSignal.clear();
    cheatSignalTimer = 0;
    if (SoundSystem* s = SoundSystem::Instance()) {
        if (musicImg) musicImg->OnSetActive(s->IsMusicEnable());
        if (sfxImg) sfxImg->OnSetActive(s->IsSFXEnable());
    }
    // This platform has no cross-promotion service: the button keeps its template look.
    if (Orvex::GameApplication* app = Orvex::GameApplication::Instance()) {
        // Version 1.2 with build number 34 shows as "v1.2(34)".
        const Orvex::GameInfo info = app->GetGameInfo();
        if (debugInfo) debugInfo->SetText("v" + info.buildVersion + "(" + info.buildNumber + ")");
    }
}

void SettingView::Unsubscribe() {
    if (!subscribed_) return;
    // Cleared before the removal, so the call from OnDestroy does nothing after OnClose has
    // already removed the handler.
    subscribed_ = false;
    if (EventListener* hub = EventListener::Instance()) hub->LanguageChangedEvents.Remove(this, &SettingView::OnLanguageChanged);
}

void SettingView::OnDestroy() {
    // Popped by someone else (a full reset, a scene change): the hub must not keep the handler.
    Unsubscribe();
    UIView::OnDestroy();
}

// ---------------------------------------------------------------- switches

void SettingView::OnMusicButtonPressed() {
    // The symbol is entered before the sound system is checked, so the code can be typed even
    // without one.
    EnterSymbol('1');
    SoundSystem* s = SoundSystem::Instance();
    if (!s) return;
    const bool on = !s->IsMusicEnable();
    s->OnEnableMusic(on);
    if (musicImg) musicImg->OnSetActive(on);
    views::PlaySfx(int(ExSoundIDs::UI_ACCEPT));
}

void SettingView::OnSFXButtonPressed() {
    EnterSymbol('0');
    SoundSystem* s = SoundSystem::Instance();
    if (!s) return;
    const bool on = !s->IsSFXEnable();
    s->OnEnableSFX(on);
    // Ambient sound has no switch of its own here and follows the effects.
    s->OnEnableAmb(on);
    if (sfxImg) sfxImg->OnSetActive(on);
    // After the switch: silent when effects were just turned off.
    views::PlaySfx(int(ExSoundIDs::UI_ACCEPT));
}

// ---------------------------------------------------------------- hidden code

void SettingView::EnterSymbol(char c) {
    // Later symbols do not restart the timer: a letter's symbols must all arrive within
    // CHEAT_LETTER_TIME of the first. Five symbols are the longest entry in the table, so a sixth
    // cannot belong to a letter and drops both the signal and the word.
    currentCheatSignal += c;
    if (currentCheatSignal.size() == 1) {
        cheatSignalTimer = 0;  // a letter's time starts at its first symbol
    } else if (currentCheatSignal.size() >= 6) {
        currentCheatSignal.clear();
        currentCheatWord.clear();
        cheatSignalTimer = 0;
    }
}

void SettingView::Update() {
    const float dt = GetWorld().GetTime().deltaTime;
    // One timer serves two purposes: while symbols are pending it measures the letter's time, and
    // with none pending the pause after the last letter. A dot at 0 s and a dash at 0.4 s are
    // decoded as "a" at about 1 s, and the word is dropped about 5 s later unless another symbol
    // arrives.
    if (!currentCheatSignal.empty()) {
        cheatSignalTimer += dt;
        if (cheatSignalTimer < CHEAT_LETTER_TIME) return;
        cheatSignalTimer = 0;
        DecodeLetter();
        currentCheatSignal.clear();
    } else if (!currentCheatWord.empty()) {
        cheatSignalTimer += dt;
        if (cheatSignalTimer >= CHEAT_RESET_TIME) {
            cheatSignalTimer = 0;
            currentCheatWord.clear();
        }
    }
}

void SettingView::DecodeLetter() {
    const auto& map = MorseCodeMap();
    auto it = map.find(currentCheatSignal);
    // An unknown pattern, such as "0011", costs the whole word, not just the letter.
    if (it == map.end()) {
        currentCheatWord.clear();
        return;
    }
    currentCheatWord += it->second;
    GameManager* gm = GameManager::Instance();
    const std::string code = gm ? gm->GetDebugCode() : std::string();
    const size_t n = currentCheatWord.size();
    // Only the newest letter is compared, since the earlier ones passed when they were entered.
    // With the code "ok", "o" matches at n = 1 and waits, and "k" completes it at n = 2; a wrong
    // letter clears the word. Without a manager or a code, n = 1 already exceeds the length 0, so
    // gm is not null below.
    if (n > code.size() || code[n - 1] != it->second) {
        currentCheatWord.clear();
        return;
    }
    if (n < code.size()) return;
    gm->EnableDebugMode();
    if (Orvex::GameApplication* app = Orvex::GameApplication::Instance()) app->EnableDebugMode();
    currentCheatWord.clear();
    if (debugInfo) debugInfo->SetText("Cheat Activated");
    HapticFeedback::Generate(UIFeedbackType::Success);
    views::PlaySfx(int(ExSoundIDs::SFX_LEVEL_COMPLETED));
}

// ---------------------------------------------------------------- language picture

void SettingView::LateUpdate() {
    if (!isDirty) return;
    Localization* loc = Localization::Instance();
    // The flag stays set here, so the picture is tried again next frame until the localization
    // exists.
    if (!loc) return;
    const LanguageInfo* info = loc->CurrentLanguageInfo();
    // A language whose picture is not among the sprites keeps the template's picture.
    const engine::EmojiAtlas* atlas = engine::ui::GetSpriteAtlas();
    if (engine::ui::Image* img = languageImage.Get();
        img && info && !info->languageSprite.empty() && atlas && atlas->ByName(info->languageSprite))
        img->SetSprite(info->languageSprite);
    isDirty = false;
}

// ---------------------------------------------------------------- other buttons

void SettingView::OnLanguageButtonPressed() {
    // Ignored once the view is on its way out; the flag is not set here, because the settings stay
    // in use after the language view.
    if (onClick) return;
    UIManager* ui = UIManager::Instance();
    if (!ui) return;
    ui->OnClickButton();
    ui->PushView("UI/Views/LanguagesView", UILayer::FOREGROUND);
}

void SettingView::OnTheme() {
    if (UIManager* ui = UIManager::Instance()) ui->OnClickButton();
    // The button changes the theme: flipped (and stored) before every theme component re-applies it.
    if (ThemeController* theme = ThemeController::Instance()) theme->IsDarkTheme(!theme->IsDarkTheme());
    if (EventListener* hub = EventListener::Instance()) hub->DispatchThemeChanged();
}

void SettingView::OnChatWithUsPressed() {
    if (UIManager* ui = UIManager::Instance()) ui->OnClickButton();
    GameManager* gm = GameManager::Instance();
    const std::string link = gm && !gm->discordLink.empty() ? gm->discordLink : defaultChatLink;
    // The link comes from the configuration: only web addresses are opened.
    if (!IsWebLink(link)) {
        Orvex::Logger::Warning("the chat link is not a web address; not opened", kTag);
        return;
    }
    views::OpenLink(link);
}

void SettingView::OnHome() {
    if (onClick) return;
    onClick = true;
    UIManager* ui = UIManager::Instance();
    if (!ui) return;
    ui->OnClickButton();
    // Copied because the pop's callback runs after this view has been destroyed, so the callback
    // must not use the view's members.
    const UILayer l = layer;
    ui->PopView(l, [l] {
        UIManager* m = UIManager::Instance();
        if (!m) return;
        auto pushHome = [] {
            if (UIManager* mm = UIManager::Instance()) mm->PushView("UI/Views/HomeView", UILayer::FOREGROUND, [](UIView*) {});
        };
        // The HUD under this view goes too: the home view's play buttons bring a new level with its
        // own HUD, and a stale one left below would be the HUD the game manager finds.
        m->GetTopView(l, [m, l, pushHome](UIView* top) {
            // The cast gives null for an empty layer as well, and then the home view is pushed
            // directly.
            if (dynamic_cast<HUDView*>(top))
                m->PopView(l, pushHome);
            else
                pushHome();
        });
    });
}

void SettingView::OnResetGame() {
    // The restart callback captures nothing of the view, so it may run after the view has closed.
    if (Orvex::GameApplication* app = Orvex::GameApplication::Instance())
        app->ShowInterstitial([] { RestartCurrentLevel(); });
    else
        RestartCurrentLevel();
    OnClose();
}

void SettingView::OnClose() {
    if (onClick) return;
    // Set before the close begins, so a second press or the back key during the hide is ignored.
    onClick = true;
    UIView::OnClose();
    if (UIManager* ui = UIManager::Instance()) ui->OnCloseButton();
    Unsubscribe();
}
