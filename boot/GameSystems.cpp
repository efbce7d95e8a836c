#include "boot/GameSystems.h"

#include "audio/AudioOutput.h"
#include "audio/SoundSystem.h"
#include "boot/ProjectSettings.h"
#include "engine/core/Log.h"
#include "engine/core/TimeMarks.h"
#include "engine/core/World.h"
#include "engine/render/Window.h"
#include "engine/scene/ParticleEffect.h"
#include "engine/scene/SceneRenderer.h"
#include "engine/core/SdlEvents.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UIEventSystem.h"
#include "engine/ui/UIRenderer.h"
#include "ui/RegisterViewComponents.h"
#include "ui/UIManager.h"
#include "engine/ui/UIResources.h"

namespace boot {

using namespace engine;

GameSystems::GameSystems(World& world, Window* window) : world_(world), window_(window) {
    world_.AddSystem(&physics_);
    ParticleEffect::SetSimulated(window_ != nullptr);  // nothing draws them headless
    if (marks::Enabled()) {
        watch_ = std::make_unique<StartupWatch>();
        world_.AddSystem(watch_.get());
    }
    SetUpText();
    if (!atlas_.Load()) log::Error("[App]", "the emoji atlas is missing; blocks and icons show no emoji");
    ui::SetSpriteAtlas(&atlas_);
    AudioDeviceOptions audio;
    if (!window_) {
        audio.driver = "dummy";  // headless runs take the same path, silently
        // Their frames outrun the wall clock: sounds end on the game's clock, as a player hears them,
        // so the sound system's pool stays the size a real game needs.
        audio_.SetClock([&world] { return world.GetTime().unscaledTime; });
    }
    audio::UseAudioDevice(&audio_);
    audio_.Open(audio);
    // The views' click, close, prompt and game-over sounds go to the scene's sound system.
    UIManager::playSfx = [](int id) {
        if (auto* s = SoundSystem::Instance()) s->PlaySFX(id);
    };

    if (window_) {
        TextHooks hooks;
        hooks.text = [](const char* utf8) { ui::UIEventSystem::QueueText(utf8); };
        hooks.key = [](int key) {
            static constexpr ui::TextKey keys[] = {ui::TextKey::Backspace, ui::TextKey::Enter, ui::TextKey::Escape};
            if (key >= 0 && key < 3) ui::UIEventSystem::QueueKey(keys[key]);
        };
        hooks.wantsText = [] {
            auto* events = ui::UIEventSystem::Current();
            return events && events->WantsTextInput();
        };
        SetTextHooks(hooks);

        SceneRendererOptions options;
        if (window_->IsOffscreen()) options.renderer.shadowMapSize = 1024;
        if (auto background = ProjectBackgroundColor()) options.clearColor = *background;
        scene_ = SceneRenderer::Create(world_, *window_, options);
        if (scene_) {
            scene_->SetTextEngine(&text_);
            ui_ = std::make_unique<ui::UIRenderer>();
            scene_->SetUiDrawHook([this](Renderer& r) { ui_->Submit(world_, r); });
        }
    }
}

GameSystems::~GameSystems() { Shutdown(); }

void GameSystems::SetUpText() {
    ui::SetTextEngine(&text_);
    FontLibrary& fonts = text_.Fonts();
    // Until the language is loaded (it brings its own font), labels draw in the Latin font.
    const FontId regular = fonts.Load("Fonts/NotoSans-Regular.ttf");
    FontChainId latin = text_.CreateChain({regular}, "en");
    ui::RegisterFontChain("default", "", latin);
    // The game's name on the splash is a logo in the bold face, whatever the language.
    FontChainId bold = text_.CreateChain({fonts.Load("Fonts/NotoSans-Bold.ttf"), regular}, "en");
    ui::RegisterFontChain("bold", "", bold != kNoChain ? bold : latin);
}

void GameSystems::RequestScreenshots(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (!scene_) {
        log::Warning("[App]", "no renderer: screenshot " + paths.front() + " skipped");
        return;
    }
    scene_->RequestScreenshot(paths.front());
    for (size_t i = 1; i < paths.size(); ++i)
        log::Warning("[App]", "one picture a frame: screenshot " + paths[i] + " skipped");
}

void GameSystems::SetPaused(bool paused) { audio_.SetPaused(paused); }

void GameSystems::StartAdaptiveQuality() {
    if (scene_) scene_->StartAdaptiveQuality();
}

void GameSystems::FrameSpent(double seconds) {
    if (!scene_ || !window_) return;
    const double waited = window_->WaitsForVsync() ? window_->LastSwapSeconds() : 0.0;
    scene_->FrameSpent(seconds, seconds - waited);
}

void GameSystems::Shutdown() {
    SetTextHooks({});
    if (scene_) world_.RemoveSystem(scene_.get());
    scene_.reset();
    ui_.reset();
    world_.RemoveSystem(&physics_);
    if (watch_) world_.RemoveSystem(watch_.get());
    watch_.reset();
    UIManager::playSfx = nullptr;
    audio::UseAudioDevice(nullptr);
    ui::SetTextEngine(nullptr);
    ParticleEffect::SetSimulated(true);
}

}  // namespace boot
