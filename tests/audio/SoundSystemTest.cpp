/*
 * Runs the sound system in a real world on a dummy audio driver and checks which clip plays, on
 * which player, and what level each mixer parameter ends at. The suite writes synthesised clips
 * and their manifest once; each test then gets a fresh in-memory store, a seeded random generator,
 * a log sink and a new world. Tests call Host() to instantiate the system and run its first frame.
 * The mixer belongs to the audio device, not to the world, so its levels can carry over from one
 * test to the next.
 */
#include "audio/SoundSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioOutput.h"
#include "audio/RegisterAudioComponents.h"
#include "audio/SoundTrigger.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "storage/OfflineData.h"
#include "tests/support/TempPath.h"

namespace fs = std::filesystem;
using Orvex::OfflineData;

namespace {

// A name's position is its id in the manifest, so the order matters: SFX_CHEER is 10, SFX_CUBE_1
// is 25 and SFX_CUBE_8 is 32, and the tests below pass such numbers to ClipPath.
const char* kNames[] = {"SFX_SONIC_BRAND", "BGM", "SFX_IMPACT_HARD_1", "SFX_IMPACT_HARD_2", "SFX_IMPACT_HARD_3",
                        "SFX_COLLECT_ITEM_1", "SFX_COLLECT_ITEM_2", "SFX_COLLECT_ITEM_3", "SFX_COLLECT_ITEM_4",
                        "SFX_LEVEL_COMPLETED", "SFX_CHEER", "SFX_THUMPS", "SFX_LEVEL_FAILED", "UI_ACCEPT", "UI_BACK",
                        "UI_RESET", "SFX_IMPACT_SOFT", "SFX_POP_BUBBLE", "SFX_BOMB_1", "SFX_GAMEOVER",
                        "SFX_HIT_BLOCK_1", "SFX_HIT_BLOCK_2", "SFX_POWERUP", "SFX_SHOOT", "SFX_UNLOCK_NEW",
                        "SFX_CUBE_1", "SFX_CUBE_2", "SFX_CUBE_3", "SFX_CUBE_4", "SFX_CUBE_5", "SFX_CUBE_6",
                        "SFX_CUBE_7", "SFX_CUBE_8"};
constexpr int kClipCount = int(std::size(kNames));

std::string ClipPath(int id) { return std::string("Sounds/") + kNames[id] + ".wav"; }

// Clips long enough to still play when a test looks (it stops them to stand for "ended"), in a scratch
// asset root ahead of the game's own, so the real "Audio/*" templates are the ones under test.
class SoundSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Both variables are set before EnsureAudioDeviceOpen below, because a driver choice made
        // after the device is open would come too late.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("PLUMDROP_AUDIO_DRIVER", "dummy", 1);
        root_ = new fs::path(pd::test::TempPath("plumdrop-audio"));
        fs::create_directories(*root_ / "Sounds");
        fs::create_directories(*root_ / "Audio");
        std::string manifest = "[";
        for (int id = 0; id < kClipCount; ++id) {
            engine::synth::Buffer b = engine::synth::MakeBuffer(3.0, 22050);
            engine::synth::Tone t;
            // Each clip has its own pitch, from 200 Hz for id 0 to 520 Hz for id 32.
            t.frequency = 200.0 + 10.0 * id;
            t.duration = 3.0;
            engine::synth::AddTone(b, 0.0, t);
            ASSERT_TRUE(engine::synth::WriteWav16((*root_ / ClipPath(id)).string(), b));
            manifest += std::string(id ? "," : "") + "{\"id\":" + std::to_string(id) + ",\"name\":\"" + kNames[id] +
                        "\",\"file\":\"" + ClipPath(id) + "\"}";
        }
        std::ofstream(*root_ / "Sounds/clips.json") << manifest << "]";
        // A template with no audio source, for the pool's failure path.
        std::ofstream(*root_ / "Audio/Broken.json") << R"({"name": "Broken"})";
        engine::paths::SetAssetRoots({root_->string(), PD_ASSETS_DIR});
        RegisterAudioComponents();
        ASSERT_TRUE(audio::EnsureAudioDeviceOpen());
    }
    static void TearDownTestSuite() {
        // With an error_code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(*root_, ec);
        delete root_;
    }

    void SetUp() override {
        // An empty store for each test, so settings saved by one are not read at start by the
        // next.
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        engine::Random::Global().Seed(7);
        lines_.clear();
        // The callback captures nothing and reaches the fixture through `user`. Each line is kept
        // as tag, space, message, which is the form the texts given to Count follow.
        sink_ = engine::log::AddSink(
            [](void* user, engine::log::Level, std::string_view tag, std::string_view message) {
                static_cast<SoundSystemTest*>(user)->lines_.push_back(std::string(tag) + " " + std::string(message));
            },
            this);
        world_ = std::make_unique<engine::World>();
        world_->CreateScene("Game");
    }
    void TearDown() override {
        // The world goes first, while the sink and the store are still in place for whatever its
        // components do as they are destroyed.
        world_.reset();
        engine::log::RemoveSink(sink_);
        engine::KeyValueStore::SetDefault(nullptr);
    }

    // The scene's sound system as the main scene makes it, after its first frame.
    SoundSystem& Host() {
        auto t = world_->LoadTemplate("Audio/SoundSystem");
        EXPECT_TRUE(t);
        world_->Instantiate(t.get());
        world_->RunFrame(0.02f);
        // Taken from Instance() and not from the node just made, so a second Host() in one test
        // returns the system that won.
        SoundSystem* s = SoundSystem::Instance();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    static float Level(const char* parameter) {
        // A level no test expects, so a parameter that was not filled in cannot pass for a real
        // one.
        float db = 1234.0f;
        EXPECT_TRUE(audio::ProcessAudioDevice().Mixer().GetFloat(parameter, db)) << parameter;
        return db;
    }
    int Count(const std::string& text) const {
        int n = 0;
        // Adds 1 for each line that holds the text, however often it occurs within that line.
        for (const auto& l : lines_) n += l.find(text) != std::string::npos;
        return n;
    }

    static inline fs::path* root_ = nullptr;
    std::unique_ptr<engine::World> world_;
    std::vector<std::string> lines_;
    int sink_ = 0;
};

TEST_F(SoundSystemTest, MergeBlockPlaysCubeSoundsOnlyForOneToEight) {
    SoundSystem& s = Host();
    // Positions 1 to 8 give id 24 + position, so 4 gives 28, SFX_CUBE_4. Anything else falls back
    // to id 5, SFX_COLLECT_ITEM_1; 0, 9 and -1 test both edges.
    const struct {
        int pos, id;
    } cases[] = {{0, 5}, {1, 25}, {4, 28}, {8, 32}, {9, 5}, {-1, 5}};
    for (const auto& c : cases) {
        AudioPlayer* p = s.PlayMergeBlock(c.pos);
        ASSERT_NE(p, nullptr) << c.pos;
        EXPECT_EQ(p->Clip().Path(), ClipPath(c.id)) << c.pos;
        EXPECT_TRUE(p->IsPlaying()) << c.pos;
        p->Stop();
    }
}

TEST_F(SoundSystemTest, ClipsAreDecodedWhenFirstPlayed) {
    SoundSystem& s = Host();
    // The list has its full length from the start, with empty entries standing for clips not yet
    // decoded.
    ASSERT_EQ(int(s.clips.size()), kClipCount);
    // Only the scene's music source has its clip; no effect has been asked for yet.
    for (int id : {0, 2, 10, 32}) EXPECT_TRUE(s.clips[size_t(id)].IsEmpty()) << id;
    AudioPlayer* p = s.PlaySFX(ExSoundIDs::SFX_CHEER);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_EQ(p->Clip().Path(), ClipPath(10));
    EXPECT_EQ(s.clips[10], s.Clip(10));  // decoded once, the same clip from then on
    EXPECT_TRUE(s.clips[2].IsEmpty());
    p->Stop();
}

TEST_F(SoundSystemTest, IdentifiersOutsideTheClipsPlayNothingAndTakeNoSource) {
    SoundSystem& s = Host();
    ASSERT_EQ(int(s.clips.size()), kClipCount);
    // One below the range, one just past its end (33, as the last id is 32) and one far outside.
    for (int id : {-1, kClipCount, 1000}) {
        EXPECT_EQ(s.PlaySFX(id), nullptr) << id;
        EXPECT_EQ(s.PlayAmbience(id), nullptr) << id;
        EXPECT_EQ(s.PlayBGM(id), nullptr) << id;
    }
    // A refused id must not leave an idle player behind, so both pools are still empty after nine
    // refusals.
    EXPECT_TRUE(s.sfxPool.empty());
    EXPECT_TRUE(s.ambPool.empty());
}

TEST_F(SoundSystemTest, RandomEffectStaysWithinBothEnds) {
    SoundSystem& s = Host();
    std::set<std::string> played;
    // If both ends are equally likely, the chance of 200 draws missing one is about 1 in 2^199. An
    // upper end left out of the range would show as a set holding only clip 20.
    for (int i = 0; i < 200; ++i) {
        AudioPlayer* p = s.PlayRandomSFX(ExSoundIDs::SFX_HIT_BLOCK_1, ExSoundIDs::SFX_HIT_BLOCK_2);
        ASSERT_NE(p, nullptr);
        played.insert(p->Clip().Path());
        p->Stop();
    }
    EXPECT_EQ(played, (std::set<std::string>{ClipPath(20), ClipPath(21)}));
}

TEST_F(SoundSystemTest, LevelsMapLinearlyOntoEightyDecibels) {
    // The rule is 80 * value - 80: 0.75 gives 60 - 80 = -20 dB, and 0.3 gives 24 - 80 = -56 dB.
    const struct {
        float value, db;
    } cases[] = {{1.0f, 0.0f}, {0.75f, -20.0f}, {0.5f, -40.0f}, {0.3f, -56.0f}, {0.0f, -80.0f}};
    for (const auto& c : cases) EXPECT_NEAR(SoundSystem::processMixerValue(c.value), c.db, 1e-4f) << c.value;
}

TEST_F(SoundSystemTest, VolumeWhileMusicIsOffIsStoredAndAppliedOnEnable) {
    SoundSystem& s = Host();
    s.OnEnableMusic(false);
    // While music is off the mixer stays at -80 dB and only the setting changes. Enabling then
    // applies the stored 0.3, which is -56 dB.
    s.OnMusicVolumeChange(0.3f, true);
    EXPECT_FLOAT_EQ(s.setting.musicVolume, 0.3f);
    EXPECT_FLOAT_EQ(Level("MusicVolume"), -80.0f);
    s.OnEnableMusic(true);
    EXPECT_NEAR(Level("MusicVolume"), -56.0f, 1e-4f);
    // The level reaches the music source's group as a gain.
    auto& mixer = audio::ProcessAudioDevice().Mixer();
    EXPECT_NEAR(mixer.Gain(mixer.FindGroup("Music")), engine::AudioMixer::DecibelsToGain(-56.0f), 1e-6f);
}

TEST_F(SoundSystemTest, LowerAndResumeMusicIgnoreTheStoredVolume) {
    SoundSystem& s = Host();
    // A volume of 0.4 would be -48 dB, so neither level below can come from it: lowering sets -20
    // dB and resuming sets 0 dB. The setting itself must stay at 0.4.
    s.OnMusicVolumeChange(0.4f, true);
    s.LowerBGMVolume();
    EXPECT_NEAR(Level("MusicVolume"), -20.0f, 1e-4f);
    s.ResumeBGMVolume();
    EXPECT_NEAR(Level("MusicVolume"), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s.setting.musicVolume, 0.4f);
}

TEST_F(SoundSystemTest, StatusAndVolumeChangesRouteByChannel) {
    // The member pointer lets one loop check each channel's own setting. The last case passes 7 as
    // the type and expects it to act on the effects channel.
    const struct {
        SoundType type;
        const char* parameter;
        float AudioSetting::*volume;
    } cases[] = {{SoundType::MUSIC, "MusicVolume", &AudioSetting::musicVolume},
                 {SoundType::SFX, "SFXVolume", &AudioSetting::sfxVolume},
                 {SoundType::AMBIENCE, "AmbienceVolume", &AudioSetting::ambVolume},
                 {SoundType(7), "SFXVolume", &AudioSetting::sfxVolume}};
    SoundSystem& s = Host();
    for (const auto& c : cases) {
        // Enabled first, because a channel that is off stays at -80 dB whatever its volume. The
        // last case needs this too, as the second one left effects off.
        s.OnSoundStatusChanged(c.type, true);
        s.OnVolumeChanged(c.type, 0.5f);
        EXPECT_FLOAT_EQ(s.setting.*c.volume, 0.5f) << c.parameter;
        EXPECT_NEAR(Level(c.parameter), -40.0f, 1e-4f) << c.parameter;
        s.OnSoundStatusChanged(c.type, false);
        EXPECT_FLOAT_EQ(Level(c.parameter), -80.0f) << c.parameter;
    }
}

TEST_F(SoundSystemTest, BusyEffectsGrowThePoolAndAFinishedOneIsReused) {
    SoundSystem& s = Host();
    AudioPlayer* a = s.PlaySFX(ExSoundIDs::SFX_SHOOT);
    // The first player is still busy with its three-second clip, so this request has to add a
    // second one.
    AudioPlayer* b = s.PlaySFX(ExSoundIDs::SFX_POWERUP);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(s.sfxPool.size(), 2u);
    EXPECT_EQ(a->GetNode()->Parent(), s.GetNode());
    world_->RunFrame(0.02f);
    a->Stop();  // stands for both clips having ended
    b->Stop();
    // With both players idle, the first in the pool is taken, so this is `a` again and the size
    // stays 2.
    EXPECT_EQ(s.PlaySFX(ExSoundIDs::UI_BACK), a);
    EXPECT_EQ(s.sfxPool.size(), 2u);
    // A pooled object destroyed elsewhere is skipped, and the pool only grows.
    world_->Destroy(a->GetNode());
    world_->RunFrame(0.02f);
    // The entry of the destroyed `a` is passed over and the idle `b` is used. With `b` busy, the
    // next request adds `c`; the size of 3 still counts the dead entry.
    EXPECT_EQ(s.PlaySFX(ExSoundIDs::UI_BACK), b);
    AudioPlayer* c = s.PlaySFX(ExSoundIDs::UI_BACK);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, b);
    EXPECT_EQ(s.sfxPool.size(), 3u);
}

TEST_F(SoundSystemTest, AmbienceLoopsOnItsOwnPool) {
    SoundSystem& s = Host();
    AudioPlayer* p = s.PlayAmbience(ExSoundIDs::SFX_CHEER);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Loop());
    EXPECT_EQ(p->Source().Group(), audio::ProcessAudioDevice().Mixer().FindGroup("Ambience"));
    // The first ambience is still playing, so this one gets its own player, which makes the pool
    // size 2. Looping is the default and is turned off here by the second argument.
    EXPECT_FALSE(s.PlayAmbience(ExSoundIDs::SFX_CHEER, false)->Loop());
    EXPECT_EQ(s.ambPool.size(), 2u);
    EXPECT_TRUE(s.sfxPool.empty());
}

TEST_F(SoundSystemTest, TemplateWithoutSourceLogsEveryTimeAndPlaysNothing) {
    SoundSystem& s = Host();
    // Replaces the effect template with one that has no audio source. Two plays must log two
    // lines, so the message is not limited to once a run.
    s.SFXPlayerPreb.asset = world_->LoadTemplate("Audio/Broken");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s.PlaySFX(ExSoundIDs::SFX_SHOOT), nullptr);
    EXPECT_EQ(Count("[SoundSystem] SFXPlayerPreb had issue"), 2);
    // A missing template takes the same way out as a broken one: a null result and one logged
    // line.
    s.AmbPlayerPreb.asset = nullptr;
    EXPECT_EQ(s.GetAmbAudioSource(), nullptr);
    EXPECT_EQ(Count("[SoundSystem] AmbPlayerPreb had issue"), 1);
}

TEST_F(SoundSystemTest, SceneMusicSourceLoopsTheBackgroundMusicAndPlayBgmReplacesIt) {
    SoundSystem& s = Host();
    ASSERT_TRUE(s.MusicPlayer);
    EXPECT_EQ(s.MusicPlayer->Clip().Path(), ClipPath(1));
    EXPECT_TRUE(s.MusicPlayer->IsPlaying());
    EXPECT_TRUE(s.MusicPlayer->Loop());
    EXPECT_EQ(s.PlayBGM(ExSoundIDs::SFX_CHEER), s.MusicPlayer.Get());
    EXPECT_EQ(s.MusicPlayer->Clip().Path(), ClipPath(10));
    // PlayBGM also takes a clip directly. Either form changes the clip on the scene's one music
    // player and returns that player.
    EXPECT_EQ(s.PlayBGM(s.Clip(1)), s.MusicPlayer.Get());
    EXPECT_EQ(s.MusicPlayer->Clip().Path(), ClipPath(1));
}

TEST_F(SoundSystemTest, SettingsAreWrittenOnlyAtApplicationPauseInFieldOrder) {
    SoundSystem& s = Host();
    s.OnSFXVolumeChange(0.5f, true);
    s.OnMusicVolumeChange(0.25f, true);
    s.OnEnableMusic(false);
    // A frame passes after the changes to show that neither they nor an update write the key; the
    // pause does.
    world_->RunFrame(0.02f);
    EXPECT_FALSE(OfflineData::ContainsKey("AUDIO_SETTING"));
    world_->SendApplicationPause(true);
    // Compared as exact text, so the order of the fields and the form of the numbers, 1.0 rather
    // than 1, are part of what is checked.
    EXPECT_EQ(OfflineData::GetString("AUDIO_SETTING"),
              R"({"sfxVolume":0.5,"musicVolume":0.25,"ambVolume":1.0,"musicEnabled":false,"sfxEnabled":true,)"
              R"("ambEnabled":true})");
}

TEST_F(SoundSystemTest, StoredSettingsAreReadAtStartAndBadTextGivesDefaults) {
    // Text that is not a settings object gives all defaults and one log line. A field of the wrong
    // type falls back alone, without a line. An out-of-range volume is held to 0 to 1 with a line
    // for each: 999 becomes 1, which is 0 dB, and -5 becomes 0, which is -80 dB.
    const struct {
        const char* stored;  // nullptr: no key
        float musicDb, sfxDb;
        bool musicEnabled;
        int logLines;
    } cases[] = {
        {R"({"musicEnabled":false,"sfxVolume":0.5})", -80.0f, -40.0f, false, 0},
        {"not json {", 0.0f, 0.0f, true, 1},
        {"null", 0.0f, 0.0f, true, 1},
        {R"({"sfxVolume":"loud","musicVolume":0.75})", -20.0f, 0.0f, true, 0},
        {nullptr, 0.0f, 0.0f, true, 0},
        {R"({"musicVolume":999,"sfxVolume":-5})", 0.0f, -80.0f, true, 2},
        {R"({"musicVolume":1e300,"sfxVolume":-1e300,"ambVolume":0.5})", 0.0f, -80.0f, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no key)");
        // The fixture is rebuilt by hand for each case, since settings are read when the system
        // starts. The text must therefore be in the new store before Host() runs.
        TearDown();
        SetUp();
        if (c.stored) OfflineData::SetString("AUDIO_SETTING", c.stored);
        // Leftover levels from another case must not pass for the ones set at start.
        audio::ProcessAudioDevice().Mixer().SetFloat("MusicVolume", 7.0f);
        audio::ProcessAudioDevice().Mixer().SetFloat("SFXVolume", 7.0f);
        SoundSystem& s = Host();
        EXPECT_EQ(s.setting.musicEnabled, c.musicEnabled);
        EXPECT_NEAR(Level("MusicVolume"), c.musicDb, 1e-4f);
        EXPECT_NEAR(Level("SFXVolume"), c.sfxDb, 1e-4f);
        EXPECT_EQ(Count("[SoundSystem] stored AUDIO_SETTING"), c.logLines);
        // Holds for each case, including 1e300, which is too large for a float.
        for (float v : {s.setting.musicVolume, s.setting.sfxVolume, s.setting.ambVolume}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    }
}

TEST_F(SoundSystemTest, MasterLevelIsCheckedAtStartAndOnResume) {
    auto& mixer = audio::ProcessAudioDevice().Mixer();
    // Silenced beforehand, so the 0 dB expected next can only have been set by the system's start.
    mixer.SetFloat("MasterVolume", -80.0f);
    Host();
    EXPECT_FLOAT_EQ(Level("MasterVolume"), 0.0f);  // no other app plays audio on the desktop
    mixer.SetFloat("MasterVolume", -80.0f);
    world_->SendApplicationPause(true);
    // Pausing leaves the master level alone; only the resume below puts it back to 0 dB.
    EXPECT_FLOAT_EQ(Level("MasterVolume"), -80.0f);
    world_->SendApplicationPause(false);
    EXPECT_FLOAT_EQ(Level("MasterVolume"), 0.0f);
}

TEST_F(SoundSystemTest, TriggerPlaysItsEffectOnlyWhenSetAndHosted) {
    engine::Node* n = world_->CreateNode("Button");
    auto* trigger = n->AddComponent<SoundTrigger>();
    trigger->ID = int(ExSoundIDs::UI_ACCEPT);
    trigger->TriggerSFX();  // no sound system yet: nothing happens
    SoundSystem& s = Host();
    // An id of -1 means no effect is set, so even with a system present no player is taken from
    // the pool.
    trigger->ID = -1;
    trigger->TriggerSFX();
    EXPECT_TRUE(s.sfxPool.empty());
    trigger->ID = int(ExSoundIDs::UI_ACCEPT);
    // An animation event carrying the method's name has the same effect as a direct call:
    // UI_ACCEPT, id 13, plays.
    trigger->OnAnimationEvent("TriggerSFX");
    ASSERT_EQ(s.sfxPool.size(), 1u);
    EXPECT_EQ(s.sfxPool[0]->Clip().Path(), ClipPath(13));
}

TEST_F(SoundSystemTest, SecondSystemIsDroppedAndDestroyIsRemembered) {
    SoundSystem& first = Host();
    EXPECT_FALSE(SoundSystem::IsDestroy());
    // The second system gives way to the first. Its removal must not set IsDestroy(), which speaks
    // for the system in use and turns true only once `first` is destroyed.
    Host();
    EXPECT_EQ(SoundSystem::Instance(), &first);
    EXPECT_FALSE(SoundSystem::IsDestroy());
    world_->Destroy(first.GetNode());
    world_->RunFrame(0.02f);
    EXPECT_EQ(SoundSystem::Instance(), nullptr);
    EXPECT_TRUE(SoundSystem::IsDestroy());
}

TEST_F(SoundSystemTest, WithoutADeviceEverythingRunsSilently) {
    // Only one device opens per process, so a second one stands for a machine with no sound at all.
    engine::AudioDevice none;
    audio::UseAudioDevice(&none);
    SoundSystem& s = Host();
    EXPECT_EQ(Count("[SoundSystem] no audio device"), 1);
    AudioPlayer* p = s.PlayMergeBlock(3);
    // A player is still returned without a device, so callers get the same kind of result as with
    // sound; it just never reports that it is playing.
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsPlaying());
    s.OnMusicVolumeChange(0.5f, true);
    // Saving does not depend on the device: the pause still writes the settings.
    world_->SendApplicationPause(true);
    EXPECT_TRUE(OfflineData::ContainsKey("AUDIO_SETTING"));
    world_.reset();  // its sources belong to `none`
    // `none` is local to this test, so the pointer to it has to be cleared before the test
    // returns, and only after the world that uses it is gone.
    audio::UseAudioDevice(nullptr);
}

}  // namespace
