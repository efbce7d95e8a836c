#include "boot/GameSystems.h"

#include "audio/AudioOutput.h"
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
#include "localization/TextTable.h"
#include "ui/RegisterViewComponents.h"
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
    // English texts until languages can be chosen; an unknown id shows as itself.
    if (auto en = TextTable::LoadPackaged("EN")) {
        auto table = std::make_shared<TextTable>(std::move(*en));
        views::localize = [table](std::string_view id) {
            const std::string* t = table->Find(id);
            return t ? *t : std::string(id);
        };
    }

    AudioDeviceOptions audio;
    if (!window_) audio.driver = "dummy";  // headless runs take the same path, silently
    audio::UseAudioDevice(&audio_);
    audio_.Open(audio);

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
    FontId latin = fonts.Load("Fonts/NotoSans-Regular.ttf");
    FontId bold = fonts.Load("Fonts/NotoSans-Bold.ttf");
    FontId arabic = fonts.Load("Fonts/NotoNaskhArabic-Regular.ttf");
    FontId jp = fonts.Load("Fonts/Mplus1-Regular.otf");
    FontId zh = fonts.Load("Fonts/DroidSansFallback.ttf");
    FontId kr = fonts.Load("Fonts/UnGraphic.ttf");
    // Until languages choose their own, one chain reaches every script the game's texts use.
    FontChainId all = text_.CreateChain({latin, arabic, jp, zh, kr});
    FontChainId allBold = text_.CreateChain({bold != kNoFont ? bold : latin, arabic, jp, zh, kr});
    ui::RegisterFontChain("default", "", all);
    ui::RegisterFontChain("bold", "", allBold != kNoChain ? allBold : all);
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

void GameSystems::Shutdown() {
    views::localize = nullptr;
    SetTextHooks({});
    if (scene_) world_.RemoveSystem(scene_.get());
    scene_.reset();
    ui_.reset();
    world_.RemoveSystem(&physics_);
    if (watch_) world_.RemoveSystem(watch_.get());
    watch_.reset();
    audio::UseAudioDevice(nullptr);
    ParticleEffect::SetSimulated(true);
}

}  // namespace boot
