/*
 * Renders short buffers with the synthesiser and measures them: repeatability, levels, pitch,
 * envelopes, looping and the 16-bit WAV round trip. Patch mixes many of the effects for the byte
 * and level tests, and PitchHz measures frequency from the samples, so pitch is checked without
 * relying on the code that produced it.
 */
#include "engine/audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>
#include <algorithm>

namespace engine::synth {
namespace {

// A bit of everything the synthesiser does.
Buffer Patch() {
    // Shorter than the notes added below, so the patch also covers a buffer that has to grow.
    Buffer b = MakeBuffer(0.2, 44100);
    AddTone(b, 0.0, {.frequency = 523.25, .endFrequency = 600.0, .duration = 0.4, .amplitude = 0.4f,
                     .wave = Wave::Triangle, .envelope = {0.01, 0.2, 0.1}, .vibratoHz = 5.0, .vibratoCents = 10.0,
                     .fmRatio = 2.0, .fmIndex = 1.0, .fmDecay = 0.1});
    AddNoise(b, 0.05, {.duration = 0.3, .amplitude = 0.3f, .mode = FilterMode::Bandpass, .cutoff = 500.0,
                       .endCutoff = 3000.0, .seed = 7});
    AddPluck(b, 0.1, {.frequency = 330.0, .duration = 0.5, .seed = 3});
    Echo(b, 0.1, 0.3f, 0.3f);
    Reverb(b, 0.3f);
    NormalizePeak(b, -1.0f);
    return b;
}

// Fundamental by autocorrelation over a window after the attack: harmonics do not fool it.
double PitchHz(const Buffer& b) {
    // Skips the first 0.1 s and compares 0.2 s of sound. With the longest lag of 0.02 s added, the
    // buffer must hold about 0.32 s, because the sums do not check their bounds.
    const size_t start = size_t(b.sampleRate) / 10, window = size_t(b.sampleRate) / 5;
    auto at = [&](int lag) {
        double s = 0.0;
        for (size_t i = start; i < start + window; ++i) s += double(b.samples[i]) * b.samples[i + size_t(lag)];
        return s;
    };
    // The lags span 50 to 2000 Hz. At 44100 samples per second that is 882 down to 22 samples.
    const int minLag = b.sampleRate / 2000, maxLag = b.sampleRate / 50;
    // Has room for one lag beyond the longest, since the peak test below looks at both neighbours.
    std::vector<double> score(size_t(maxLag + 2), 0.0);
    double top = 0.0;
    for (int lag = minLag; lag <= maxLag + 1; ++lag) top = std::max(top, score[size_t(lag)] = at(lag));
    // The first strong peak is the period; later ones are its multiples.
    int best = maxLag;
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        double c = score[size_t(lag)];
        // A peak must be a local maximum and reach 90% of the best score. Taking the first such
        // lag matters: 440 Hz repeats about every 100 samples, and choosing the equally strong
        // peak near 200 would report 220 Hz.
        if (c >= 0.9 * top && c >= score[size_t(lag - 1)] && c >= score[size_t(lag + 1)]) {
            best = lag;
            break;
        }
    }
    // Parabolic refinement of the peak between whole-sample lags.
    double l = at(best - 1), c = at(best), r = at(best + 1);
    // Fits a parabola through the three scores and finds its top. For 440 Hz the true period is
    // 100.23 samples, which a whole lag of 100 would turn into 441 Hz.
    double shift = 0.5 * (l - r) / (l - 2.0 * c + r);
    return b.sampleRate / (best + shift);
}

// Includes the noise and the pluck, so their random values must come from the seeds alone.
TEST(Synth, SameCallsGiveTheSameBytes) {
    EXPECT_EQ(EncodeWav16(Patch()), EncodeWav16(Patch()));
}

TEST(Synth, NormalisedOutputStaysUnderItsPeakAfterQuantising) {
    for (float target : {-1.0f, -3.0f, -12.0f}) {
        Buffer b = Patch();
        NormalizePeak(b, target);
        auto bytes = EncodeWav16(b);
        auto back = DecodeWav16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(back.has_value());
        // The upper margin is the tight one, as rounding to 16 bits must not lift the peak above
        // the target.
        EXPECT_LE(PeakDbfs(*back), target + 0.01f) << target;
        EXPECT_GE(PeakDbfs(*back), target - 0.05f) << target;
    }
}

TEST(Synth, WavRoundTripKeepsRateAndSamples) {
    Buffer b = Patch();
    auto bytes = EncodeWav16(b);
    ASSERT_EQ(bytes.size(), 44u + 2 * b.samples.size());
    auto back = DecodeWav16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->sampleRate, 44100);
    ASSERT_EQ(back->samples.size(), b.samples.size());
    // Looks at every 97th sample to keep the run short. The tolerance is about one 16-bit step.
    for (size_t i = 0; i < b.samples.size(); i += 97) EXPECT_NEAR(back->samples[i], b.samples[i], 1.0 / 32000);
    EXPECT_FALSE(DecodeWav16("RIFF....WAVEjunk").has_value());
}

TEST(Synth, EnvelopeStartsAndEndsAtZero) {
    // The third envelope's times add up to 2.5 s, longer than the 1 s note, so its stages have to
    // fit or overlap and still reach zero at the end.
    const Envelope envelopes[] = {{0.0, 0.0, 0.0}, {0.01, 0.1, 0.05}, {0.5, 0.0, 2.0}};
    for (const Envelope& e : envelopes) {
        EXPECT_NEAR(e.Level(0.0, 1.0), 0.0, 1e-9);
        EXPECT_NEAR(e.Level(1.0 - 1e-6, 1.0), 0.0, 1e-3);
        EXPECT_EQ(e.Level(1.0, 1.0), 0.0);
        EXPECT_GT(e.Level(0.5, 1.0), 0.0);
    }
}

TEST(Synth, EveryNoteBeginsAndEndsSilently) {
    Buffer b = MakeBuffer(1.0, 44100);
    // A square wave would jump straight to its full amplitude, so a quiet first sample shows the
    // envelope at work. The peak check below rules out a note that is silent throughout.
    AddTone(b, 0.25, {.frequency = 440.0, .duration = 0.5, .amplitude = 0.8f, .wave = Wave::Square});
    const size_t first = size_t(0.25 * 44100), last = first + size_t(0.5 * 44100) - 1;
    EXPECT_LT(std::abs(b.samples[first]), 1e-3f);
    EXPECT_LT(std::abs(b.samples[last]), 1e-2f);
    EXPECT_GT(Peak(b), 0.5f);
}

TEST(Synth, PitchesComeOutAsAsked) {
    EXPECT_DOUBLE_EQ(NoteHz(69), 440.0);
    // Three semitones above 440 Hz: 440 * 2^(3/12) = 523.2511.
    EXPECT_NEAR(NoteHz(72), 523.2511, 1e-3);
    struct Case {
        double hz;
        bool pluck;
    };
    for (Case c : {Case{440.0, false}, Case{1000.0, false}, Case{220.0, true}, Case{523.25, true}}) {
        Buffer b = MakeBuffer(1.0, 44100);
        if (c.pluck)
            AddPluck(b, 0.0, {.frequency = c.hz, .duration = 1.0, .amplitude = 0.5f, .brightness = 0.2, .damping = 0.999});
        else
            AddTone(b, 0.0, {.frequency = c.hz, .duration = 1.0});
        EXPECT_NEAR(PitchHz(b), c.hz, c.hz * 0.01) << c.hz;
    }
}

// At 1000 samples per second the loop is 1000 samples long, so sample 1200 lands on 200 and is
// added to what is there: 0.25 + 0.5 = 0.75.
TEST(Synth, WrapLoopFoldsTheTailOntoTheStart) {
    Buffer b = MakeBuffer(1.5, 1000);
    b.samples[1200] = 0.5f;
    b.samples[200] = 0.25f;
    WrapLoop(b, 1.0);
    ASSERT_EQ(b.samples.size(), 1000u);
    EXPECT_FLOAT_EQ(b.samples[200], 0.75f);
}

TEST(Synth, NoiseIsRepeatablePerSeedAndDiffersAcrossSeeds) {
    auto render = [](uint32_t seed) {
        Buffer b = MakeBuffer(0.1, 44100);
        AddNoise(b, 0.0, {.duration = 0.1, .seed = seed});
        return b.samples;
    };
    EXPECT_EQ(render(5), render(5));
    EXPECT_NE(render(5), render(6));
}

}  // namespace
}  // namespace engine::synth
