/*
 * Fades the splash in and out by changing opacity from routines. Loading makes the logos
 * transparent; the show then fades them in and starts the brand sound shortly after, while the
 * hide first waits for that sound, fades the background as well and asks for the banner last. The
 * parallel fades are not awaited: the routine that starts them waits for the fading time instead.
 */
#include "ui/SplashScreen.h"

#include <algorithm>

#include "audio/AudioPlayer.h"
#include "audio/SoundIDs.h"
#include "audio/SoundSystem.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/ui/OpacityGroup.h"
#include "services/GameApplication.h"
#include "ui/RegisterViewComponents.h"

void SplashScreen::Fields(engine::FieldVisitor& v) {
    UIView::Fields(v);
    v.Field("logo", logo);
    v.Field("background", background);
    v.Field("sublogo", sublogo);
    v.Field("fadingTime", fadingTime);
}

void SplashScreen::OnLoaded() {
    views::Require(*this, "logo", logo);
    if (auto* l = logo.Get()) l->SetAlpha(0);
    if (auto* s = sublogo.Get()) s->SetAlpha(0);
}

void SplashScreen::PlayShowAnimation() {
    isInMenuTransision = true;
    StartRoutine(FadingIn());
}

void SplashScreen::PlayHideAnimation() {
    isInMenuTransision = true;
    StartRoutine(FadingOut());
}

bool SplashScreen::IsBrandPlaying() const {
    AudioPlayer* p = sonicBrand.Get();
    if (!p || !p->IsPlaying()) return false;
    // A brand of 2 s started at 10.1 counts as playing until 12.1, or until the player stops
    // sooner.
    return GetWorld().GetTime().time - brandStartedAt_ < double(brandLength_);
}

engine::Routine SplashScreen::Fade(engine::Ref<engine::ui::OpacityGroup> group, float to, float seconds) {
    if (!group) co_return;
    // Starts from the current opacity, so a group caught halfway does not jump: from 0.8 to 0 over
    // 1 s it stands at 0.4 after half a second.
    const float from = group->Alpha();
    float t = 0;
    while (group && t < seconds) {
        group->SetAlpha(from + (to - from) * (t / seconds));
        co_await engine::NextFrame{};
        t += GetWorld().GetTime().Delta();
    }
    // The loop ends before it sets the final value; this line also covers a duration of zero,
    // where the loop does not run.
    if (group) group->SetAlpha(to);
}

engine::Routine SplashScreen::FadingIn() {
    isInMenuTransision = true;
    const float fade = std::max(0.0f, fadingTime);
    StartRoutine(Fade(logo, 1.0f, fade));
    if (sublogo) StartRoutine(Fade(sublogo, 1.0f, fade));
    co_await engine::WaitForSeconds{0.1f};
    if (SoundSystem* sound = SoundSystem::Instance()) {
        AudioPlayer* p = sound->PlaySFX(SoundIDs::SFX_SONIC_BRAND);
        sonicBrand = p;
        brandStartedAt_ = GetWorld().GetTime().time;
        brandLength_ = p ? float(p->Clip().Seconds()) : 0.0f;
    }
    co_await engine::WaitForSeconds{fade - 0.1f};
    isInMenuTransision = false;
}

engine::Routine SplashScreen::FadingOut() {
    isInMenuTransision = true;
    while (IsBrandPlaying()) co_await engine::NextFrame{};
    const float fade = std::max(0.0f, fadingTime);
    StartRoutine(Fade(background, 0.0f, fade));
    StartRoutine(Fade(logo, 0.0f, fade));
    if (sublogo) StartRoutine(Fade(sublogo, 0.0f, fade));
    co_await engine::WaitForSeconds{fade};
    isInMenuTransision = false;
    if (Orvex::GameApplication* app = Orvex::GameApplication::Instance()) app->ShowBanner();
}
