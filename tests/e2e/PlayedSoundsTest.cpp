// The sounds a player hears, read from the sound system's record of what it played while a real
// session is driven by taps: a click, a close, the offer, a launch and a loss.
#include <gtest/gtest.h>

#include "audio/ExSoundIDs.h"
#include "audio/SoundSystem.h"
#include "gameplay/GameplaySound.h"
#include "tests/e2e/PlaySession.h"
#include "ui/NewEmojiView.h"
#include "ui/UIManager.h"
#include "ui/WinView.h"

namespace {

using pdtest::PlaySession;

int Played(int id) { return SoundSystem::Instance() ? SoundSystem::Instance()->PlayedCount(id) : -1; }

TEST(PlayedSounds, ClicksClosesTheOfferLaunchesAndALossAreHeard) {
    PlaySession s(21, Orvex::AdsMode::Instant, "sounds");
    ASSERT_TRUE(s.WaitForAim());
    ASSERT_NE(SoundSystem::Instance(), nullptr);

    // A power button that applies its power gives the standard click.
    const int clicks = Played(UIManager::SFX_UI_ACCEPT);
    ASSERT_TRUE(s.Tap("HUDView", "BtnBomb"));
    EXPECT_EQ(Played(UIManager::SFX_UI_ACCEPT), clicks + 1);
    EXPECT_EQ(SoundSystem::Instance()->RecentlyPlayed().back(), UIManager::SFX_UI_ACCEPT);

    // Launching it plays the shot.
    const int shots = Played(Plumdrop::sound::SFX_SHOOT);
    s.Frame({"press 540 1300"});
    s.Frame({"release 540 1300"});
    EXPECT_EQ(Played(Plumdrop::sound::SFX_SHOOT), shots + 1);

    // The settings view closes with the close sound.
    ASSERT_TRUE(s.WaitForAim());
    ASSERT_TRUE(s.Tap("HUDView", "BtnSetting"));
    ASSERT_TRUE(s.RunUntil([&] { return s.ViewOpen("SettingView") && PlaySession::Ready(); }));
    const int backs = Played(UIManager::SFX_UI_BACK);
    ASSERT_TRUE(s.TapWhenReady("SettingView", "BtnClose"));
    EXPECT_EQ(Played(UIManager::SFX_UI_BACK), backs + 1);
    ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("SettingView") && PlaySession::Ready(); }));

    // The offer celebrates with the unlock sound once it is shown.
    EXPECT_EQ(Played(NewEmojiView::SFX_UNLOCK_NEW), 0);
    s.OpenOffer();
    EXPECT_EQ(Played(NewEmojiView::SFX_UNLOCK_NEW), 1);
    ASSERT_TRUE(s.TapWhenReady("NewEmojiView", "BtnNext"));
    ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("NewEmojiView") && PlaySession::Ready(); }));

    // A loss: the end view plays the game-over sound once its show animation ended.
    EXPECT_EQ(Played(WinView::SFX_GAMEOVER), 0);
    s.Lose();
    EXPECT_EQ(Played(WinView::SFX_GAMEOVER), 1);
    EXPECT_GT(SoundSystem::Instance()->TotalPlayed(), 4u);
}

}  // namespace
