// What actually reaches the output: the disk driver writes the mixed stream to a file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Paths.h"

namespace engine {
namespace {

// Waits for the voice to end; the bound only keeps a broken driver from hanging the run.
void WaitUntilDone(const AudioSource& source) {
    for (int i = 0; i < 500 && source.IsPlaying(); ++i) SDL_Delay(10);
}

// Peak of each burst of sound in a stereo S16 stream, bursts being split by at least `gap` quiet frames.
std::vector<int> BurstPeaks(const std::vector<int16_t>& pcm, size_t gap) {
    std::vector<int> peaks;
    size_t quiet = gap;
    for (size_t i = 0; i < pcm.size(); ++i) {
        int v = std::abs(int(pcm[i]));
        if (v < 64) {
            ++quiet;
            continue;
        }
        if (quiet >= gap) peaks.push_back(0);
        quiet = 0;
        peaks.back() = std::max(peaks.back(), v);
    }
    return peaks;
}

TEST(AudioLevel, GroupAtMinusSixDecibelsHalvesTheAmplitude) {
    audiotest::ScratchDir scratch;
    const std::string out = scratch.File("out.raw");
    synth::WriteWav16(scratch.File("tone.wav"), audiotest::SteadyTone(0.15, 0.5f));
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);

    {
        AudioDevice device;
        AudioDeviceOptions o;
        o.driver = "disk";
        o.chunkSamples = 512;
        ASSERT_TRUE(device.Open(o));
        ASSERT_EQ(device.DriverName(), "disk");
        AudioClip clip = device.LoadClipFile(scratch.File("tone.wav"));
        ASSERT_FALSE(clip.IsEmpty());
        AudioSource source(device, device.Mixer().FindGroup("SFX"));

        ASSERT_TRUE(source.Play(clip, false));
        WaitUntilDone(source);
        SDL_Delay(100);  // leave a gap of silence between the two bursts
        device.Mixer().SetFloat("SFXVolume", -6.0f);
        ASSERT_TRUE(source.Play(clip, false));
        WaitUntilDone(source);
        SDL_Delay(50);
    }  // closing flushes the file
    ::unsetenv("SDL_DISKAUDIOFILE");

    auto bytes = paths::ReadFile(out);
    ASSERT_TRUE(bytes.has_value());
    std::vector<int16_t> pcm(bytes->size() / 2);
    std::memcpy(pcm.data(), bytes->data(), pcm.size() * 2);
    auto peaks = BurstPeaks(pcm, 2 * 44100 / 50);  // 20 ms of quiet frames, both channels
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[0], 0.5 * 32767, 0.03 * 32767);  // full level passes untouched
    EXPECT_NEAR(double(peaks[1]) / peaks[0], 0.501, 0.02);
}

}  // namespace
}  // namespace engine
