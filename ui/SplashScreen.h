// The splash: the game's name and emoji over a full-screen background while the boot gets the
// configuration ready. Its show and hide are timed cross-fades rather than clips: the logo fades in
// while the sonic brand plays, and the hide waits for the brand to end, fades everything out and
// then asks the services for the banner.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "ui/UIView.h"

namespace engine::ui {
class OpacityGroup;
}
class AudioPlayer;

class SplashScreen : public UIView {
public:
    static constexpr const char* kPath = "UI/Views/Splash";

    // Designer values.
    engine::Ref<engine::ui::OpacityGroup> logo;
    engine::Ref<engine::ui::OpacityGroup> background;
    engine::Ref<engine::ui::OpacityGroup> sublogo;  // may be left empty
    float fadingTime = 1.0f;

    // Set during the show: the brand sound playing, or nothing.
    engine::Ref<AudioPlayer> sonicBrand;

    void Fields(engine::FieldVisitor& v) override;
    void OnLoaded() override;
    void PlayShowAnimation() override;
    void PlayHideAnimation() override;

    // An absent source counts as silent. The brand counts as over once its length has passed on the
    // game's clock, so a run on simulated time does not wait for the sound device.
    bool IsBrandPlaying() const;

private:
    engine::Routine FadingIn();
    engine::Routine FadingOut();
    engine::Routine Fade(engine::Ref<engine::ui::OpacityGroup> group, float to, float seconds);

    double brandStartedAt_ = 0;
    float brandLength_ = 0;
};
