/*
 * Exercises opening a device, loading clips and playing them through sources and pools, mostly on
 * SDL's dummy driver so that no sound hardware is needed. The suite writes its WAV files once into
 * a shared scratch folder and makes that folder the asset root, which is why clips are named by
 * bare file name. Each test opens its own device and lets it go at the end, as a second device
 * cannot open while another is open. Sources take a voice from their device, and -1 stands for
 * having none.
 */
#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "AudioTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourcePool.h"
#include "engine/core/Paths.h"

namespace engine {
namespace {

using audiotest::LogRecorder;

// Holds the scratch folder in a static pointer, since the files are made once for the whole suite
// and deleted after its last test.
class AudioDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new audiotest::ScratchDir();
        synth::WriteWav16(scratch_->File("tone.wav"), audiotest::SteadyTone(0.5, 0.5f));
        synth::WriteWav16(scratch_->File("other.wav"), audiotest::SteadyTone(0.2, 0.5f, 500.0));
        // The file exists and begins like a wave but cannot be decoded, which separates a failed
        // decode from a missing file. The temporary stream closes at the end of the statement, so
        // the contents are on disk before a test reads them.
        std::ofstream(scratch_->File("broken.wav")) << "RIFF but not really a wave file";
        paths::SetAssetRoots({scratch_->Path().string()});
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    static AudioDeviceOptions Dummy() {
        AudioDeviceOptions o;
        o.driver = "dummy";
        o.initialVoices = 4;
        return o;
    }
    static audiotest::ScratchDir* scratch_;
};
audiotest::ScratchDir* AudioDeviceTest::scratch_ = nullptr;

TEST_F(AudioDeviceTest, UnknownDriverFallsBackToDummyWithOneWarning) {
    LogRecorder log;
    AudioDevice device;
    AudioDeviceOptions o = Dummy();
    o.driver = "no-such-driver";
    ASSERT_TRUE(device.Open(o));
    EXPECT_EQ(device.DriverName(), "dummy");
    // Counts warnings and errors together, so the fallback may not log an error as well.
    EXPECT_EQ(log.CountAtLeast(log::Level::Warning), 1);
    EXPECT_EQ(log.lines.front().tag, "[Audio]");
}

TEST_F(AudioDeviceTest, OpensStereoAtTheAskedRate) {
    AudioDevice device;
    AudioDeviceOptions o = Dummy();
    o.frequency = 48000;
    ASSERT_TRUE(device.Open(o));
    EXPECT_EQ(device.Frequency(), 48000);
    EXPECT_EQ(device.OutputChannels(), 2);
}

TEST_F(AudioDeviceTest, SecondDeviceStaysSilentAndEveryCallIsHarmless) {
    AudioDevice first;
    ASSERT_TRUE(first.Open(Dummy()));
    // Starts after the first device has opened, so the one expected error belongs to the second.
    LogRecorder log;
    AudioDevice second;
    EXPECT_FALSE(second.Open(Dummy()));
    EXPECT_EQ(log.CountAtLeast(log::Level::Error), 1);

    AudioClip clip = second.LoadClip("tone.wav");
    EXPECT_TRUE(clip.IsEmpty());
    AudioSource source(second);
    EXPECT_EQ(source.Voice(), -1);
    // The clip itself is good, having been loaded by the open device. Play refuses because this
    // source's device never opened and the source has no voice.
    EXPECT_FALSE(source.Play(first.LoadClip("tone.wav"), false));
    EXPECT_FALSE(source.IsPlaying());
    source.Stop();
    source.SetVolume(0.5f);
    second.Mixer().SetFloat("SFXVolume", -6.0f);
    second.SetPaused(true);
    AudioSourcePool pool(second, AudioMixer::kMaster);
    EXPECT_EQ(&pool.Acquire(), &pool.Acquire());  // nothing ever plays, so the first is always free
}

// Compares native handles to show that a repeated path shares the loaded sound: three loads of two
// paths leave two cache entries.
TEST_F(AudioDeviceTest, ClipIsLoadedOncePerPath) {
    AudioDevice device;
    ASSERT_TRUE(device.Open(Dummy()));
    AudioClip a = device.LoadClip("tone.wav");
    AudioClip b = device.LoadClip("tone.wav");
    AudioClip c = device.LoadClip("other.wav");
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_EQ(a.Native(), b.Native());
    EXPECT_NE(a.Native(), c.Native());
    EXPECT_EQ(device.CachedClipCount(), 2u);
    EXPECT_NEAR(a.Seconds(), 0.5, 0.01);
    EXPECT_EQ(a.Path(), "tone.wav");
}

TEST_F(AudioDeviceTest, BadClipsGiveEmptyHandlesAndOneLogLineEach) {
    AudioDevice device;
    ASSERT_TRUE(device.Open(Dummy()));
    for (const char* path : {"missing.wav", "broken.wav"}) {
        // A fresh recorder for each path, so the count of one covers both attempts at that path
        // and nothing from the one before.
        LogRecorder log;
        EXPECT_TRUE(device.LoadClip(path).IsEmpty()) << path;
        EXPECT_TRUE(device.LoadClip(path).IsEmpty()) << path;  // remembered, not reported again
        ASSERT_EQ(log.lines.size(), 1u) << path;
        EXPECT_EQ(log.lines[0].tag, "[Audio]");
        EXPECT_NE(log.lines[0].message.find(path), std::string::npos);
    }
    AudioSource source(device);
    EXPECT_FALSE(source.Play(device.LoadClip("missing.wav"), false));
}

TEST_F(AudioDeviceTest, SourcePlaysUntilStopped) {
    AudioDevice device;
    ASSERT_TRUE(device.Open(Dummy()));
    AudioSource source(device, device.Mixer().FindGroup("Music"));
    // Looped, so the sound cannot run out by itself before the checks and only Stop can end it.
    ASSERT_TRUE(source.Play(device.LoadClip("tone.wav"), true));
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
}

// A headless run outruns the wall clock: its sounds end on its own clock, so a pool stays small.
TEST_F(AudioDeviceTest, OnTheDevicesClockASoundEndsWhenItsLengthHasPassed) {
    AudioDevice device;
    double now = 10.0;
    // The lambda reads the local by reference, so each assignment to it below moves the device's
    // time.
    device.SetClock([&now] { return now; });
    ASSERT_TRUE(device.Open(Dummy()));
    AudioClip clip = device.LoadClip("tone.wav");  // 0.5 s
    AudioSource once(device), looped(device);
    ASSERT_TRUE(once.Play(clip, false));
    ASSERT_TRUE(looped.Play(clip, true));
    // 0.49 s after the start, just short of the clip's length. At 10.5 the full 0.5 s has passed
    // and the one-shot counts as finished, while the looped source has no end to reach.
    now = 10.49;
    EXPECT_TRUE(once.IsPlaying());
    now = 10.5;
    EXPECT_FALSE(once.IsPlaying());  // the output itself, at wall speed, is still playing it
    EXPECT_TRUE(looped.IsPlaying());
    looped.Stop();
    EXPECT_FALSE(looped.IsPlaying());
    // The clock still stands at 10.5, so this passes only if the new start time replaces the old
    // one.
    ASSERT_TRUE(once.Play(clip, false));  // again from its start
    EXPECT_TRUE(once.IsPlaying());
}

TEST_F(AudioDeviceTest, PoolGrowsWhenBusyAndReusesFinishedSources) {
    AudioDevice device;
    ASSERT_TRUE(device.Open(Dummy()));
    AudioClip clip = device.LoadClip("tone.wav");
    AudioSourcePool pool(device, device.Mixer().FindGroup("SFX"));

    AudioSource& a = pool.Acquire();
    // Acquire alone does not reserve a source: it becomes busy by playing. Looping keeps it busy
    // until it is stopped.
    ASSERT_TRUE(a.Play(clip, true));
    AudioSource& b = pool.Acquire();
    EXPECT_NE(&a, &b);
    ASSERT_TRUE(b.Play(clip, true));
    EXPECT_EQ(pool.Size(), 2);
    EXPECT_NE(a.Voice(), b.Voice());

    // Both references are used after the pool has grown, so growing must leave existing sources at
    // their addresses.
    a.Stop();
    b.Stop();
    EXPECT_EQ(&pool.Acquire(), &a);  // the oldest free one first
    EXPECT_EQ(pool.Size(), 2);
}

// Takes five more sources than there were voices at opening, all playing at once. With 4 voices at
// the start that makes 9 sources, and the device must add voices rather than refuse to play or cut
// one off.
TEST_F(AudioDeviceTest, VoicesGrowWithSourcesAndNeverShrink) {
    AudioDevice device;
    ASSERT_TRUE(device.Open(Dummy()));
    const int initial = device.VoiceCount();
    AudioClip clip = device.LoadClip("tone.wav");
    {
        std::vector<std::unique_ptr<AudioSource>> many;
        for (int i = 0; i < initial + 5; ++i) {
            many.push_back(std::make_unique<AudioSource>(device));
            ASSERT_TRUE(many.back()->Play(clip, true)) << i;
        }
        for (auto& s : many) EXPECT_TRUE(s->IsPlaying());
        EXPECT_GE(device.VoiceCount(), initial + 5);
    }
    // Read after the inner scope has destroyed its sources, so it shows that giving voices back
    // does not lower the count.
    const int grown = device.VoiceCount();
    AudioSource again(device);
    EXPECT_EQ(device.VoiceCount(), grown);
    EXPECT_LT(again.Voice(), grown);  // a voice given back is reused
}

// A source follows its device through opening and closing: it has no voice before Open, gets one
// when the device opens and loses it on Close, without being made again.
TEST_F(AudioDeviceTest, SourcesMadeBeforeOpenGetVoicesWhenItOpens) {
    AudioDevice device;
    AudioSource early(device);
    EXPECT_EQ(early.Voice(), -1);
    ASSERT_TRUE(device.Open(Dummy()));
    EXPECT_GE(early.Voice(), 0);
    EXPECT_TRUE(early.Play(device.LoadClip("tone.wav"), false));
    device.Close();
    EXPECT_EQ(early.Voice(), -1);
    EXPECT_FALSE(early.IsPlaying());
}

// A handle kept across Close and Open is stale. Play must detect that and return false, while
// loading the same path again gives a clip that plays.
TEST_F(AudioDeviceTest, ClipFromAnEarlierOpeningDoesNotPlay) {
    AudioDevice device;
    ASSERT_TRUE(device.Open(Dummy()));
    AudioClip old = device.LoadClip("tone.wav");
    device.Close();
    ASSERT_TRUE(device.Open(Dummy()));
    AudioSource source(device);
    EXPECT_FALSE(source.Play(old, false));
    EXPECT_TRUE(source.Play(device.LoadClip("tone.wav"), false));
}

TEST_F(AudioDeviceTest, SourceOutlivingItsDeviceIsHarmless) {
    auto device = std::make_unique<AudioDevice>();
    ASSERT_TRUE(device->Open(Dummy()));
    AudioSource source(*device);
    AudioClip clip = device->LoadClip("tone.wav");
    // Destroys the device while the source and the clip still exist, so their later calls and
    // their destructors must not reach into it.
    device.reset();
    EXPECT_FALSE(source.Play(clip, false));
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioDeviceTest, EnvironmentCanForceTheDriver) {
    ::setenv("PLUMDROP_AUDIO_DRIVER", "dummy", 1);
    AudioDevice device;
    AudioDeviceOptions o;
    // Asks for a driver other than the one in the environment, so "dummy" can only have come from
    // the variable.
    o.driver = "disk";
    // The result is kept and asserted later because a failing ASSERT returns at once and would
    // leave the variable set for later tests.
    bool opened = device.Open(o);
    ::unsetenv("PLUMDROP_AUDIO_DRIVER");
    ASSERT_TRUE(opened);
    EXPECT_EQ(device.DriverName(), "dummy");
}

}  // namespace
}  // namespace engine
