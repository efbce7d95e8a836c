/*
 * Synthesises clips from tones, noise and plucks, with no recorded sound. Render picks a recipe by
 * name; the recipe makes a buffer, layers sounds into it at times given in seconds, filters the
 * sum where needed and hands it to Finish, which adds room, cleans the ends and sets the peak.
 * Because the level is set last, amplitudes inside a recipe matter only relative to one another.
 * Music goes its own way: it is rendered at half rate with its tail, folded into a loop and then
 * upsampled. Seeds are constants, so a name gives the same samples on each run.
 */
#include "Recipes.h"

#include <array>
#include <cmath>
#include <vector>

namespace sfx {

using namespace engine::synth;

namespace {

constexpr int kRate = 44100;
// Must stay exactly half of kRate, since UpsampleLoop2x can only double; Music asserts this at
// compile time.
constexpr int kMusicRate = 22050;

// MIDI note numbers for readability.
constexpr int C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71;
// Notes without a name are written as semitone offsets: B4 - 1 is B flat (70), C6 + 7 is the G
// above C6 (91).
constexpr int C5 = 72, D5 = 74, E5 = 76, G5 = 79, A5 = 81, C6 = 84;

// Twice the rate, band-limited (windowed sinc), wrapping at the ends: the music is a loop. The music is
// made at half rate (its plucks and echoes were tuned there) and shipped at the output rate, so the game
// plays it without resampling it at every start.
Buffer UpsampleLoop2x(const Buffer& in) {
    constexpr int kTaps = 16;  // each side
    std::array<double, 2 * kTaps> h{};
    double sum = 0;
    for (int k = 0; k < 2 * kTaps; ++k) {
        // x runs from -15.5 to 15.5 in whole steps and so is never 0, which keeps the sinc below
        // free of a division by zero.
        const double x = double(k - kTaps) + 0.5;  // distance from the new sample to input k
        // Blackman window: 1 in the middle and close to 0 at the outermost taps, so cutting the
        // sinc off there causes little ripple.
        const double w = 0.42 + 0.5 * std::cos(M_PI * x / kTaps) + 0.08 * std::cos(2 * M_PI * x / kTaps);
        h[size_t(k)] = std::sin(M_PI * x) / (M_PI * x) * w;
        sum += h[size_t(k)];
    }
    // Makes the weights sum to 1, so a constant input comes out at the same level and new samples
    // match their neighbours in loudness.
    for (double& v : h) v /= sum;
    Buffer out;
    out.sampleRate = in.sampleRate * 2;
    const long n = long(in.samples.size());
    out.samples.resize(size_t(2 * n));
    for (long i = 0; i < n; ++i) {
        // Even outputs are the input samples untouched; only the odd ones, halfway between i and i
        // + 1, are computed.
        out.samples[size_t(2 * i)] = in.samples[size_t(i)];
        double acc = 0;
        // Taps k = 15 and k = 16 land on samples i and i + 1. The second "+ n) % n" is needed
        // because % keeps the sign: at i = 0, k = 0 the index is -15, which becomes n - 15. An
        // empty input never gets here, so n is not 0 in the modulo.
        for (int k = 0; k < 2 * kTaps; ++k) acc += h[size_t(k)] * in.samples[size_t(((i + k - kTaps + 1) % n + n) % n)];
        out.samples[size_t(2 * i + 1)] = float(acc);
    }
    return out;
}

// Takes decay first, unlike Envelope itself, whose order is attack, decay, release. Mind this when
// swapping a Perc call for a braced envelope.
Envelope Perc(double decay, double attack = 0.002, double release = 0.03) { return {attack, decay, release}; }

// A soft bell: FM with a harmonic ratio so it stays sweet, plus a quiet octave partial for sparkle.
void Chime(Buffer& b, double t, double hz, double dur, float amp) {
    // Decay and release scale with dur, so a longer chime also rings longer: dur 0.7 gives a decay
    // of 0.245 and a release of 0.28. The FM decay stays at 0.12 whatever the length, which keeps
    // the strike alike.
    Tone body{.frequency = hz, .duration = dur, .amplitude = amp, .envelope = Perc(dur * 0.35, 0.003, dur * 0.4),
              .fmRatio = 2.0, .fmIndex = 1.2, .fmDecay = 0.12};
    AddTone(b, t, body);
    Tone shine{.frequency = hz * 2.0, .duration = dur * 0.6, .amplitude = amp * 0.25f,
               .envelope = Perc(dur * 0.15, 0.002, dur * 0.3)};
    AddTone(b, t, shine);
}

// Wood: a few inharmonic modes that die fast, and a short filtered tick for the contact.
void Knock(Buffer& b, double t, double hz, float amp, uint32_t seed, double bright = 1.0) {
    // The three arrays are read by the same index, one entry per mode. At hz = 330 the modes lie
    // at 330, 861 and 1396 Hz, the higher ones quieter and shorter.
    const std::array<double, 3> ratio{1.0, 2.61, 4.23};
    const std::array<double, 3> decay{0.045, 0.022, 0.012};
    const std::array<float, 3> level{1.0f, 0.45f, 0.22f};
    for (size_t i = 0; i < ratio.size(); ++i) {
        // bright scales the upper modes and the tick below but not the lowest mode, so it changes
        // how hard the knock sounds without weakening its pitch.
        Tone mode{.frequency = hz * ratio[i], .endFrequency = hz * ratio[i] * 0.97, .duration = 0.22,
                  .amplitude = amp * level[i] * float(i == 0 ? 1.0 : bright), .envelope = Perc(decay[i], 0.0008, 0.05)};
        AddTone(b, t, mode);
    }
    Noise tick{.duration = 0.018, .amplitude = amp * 0.5f * float(bright), .envelope = Perc(0.004, 0.0005, 0.008),
               .mode = FilterMode::Bandpass, .cutoff = hz * 6.0, .resonance = 1.5, .seed = seed};
    AddNoise(b, t, tick);
}

// A low body hit: a sine falling in pitch with some dull noise.
void Thump(Buffer& b, double t, double hz, float amp, double decay, uint32_t seed) {
    // Starts at 1.8 times the pitch asked for and falls to it: hz = 70 sweeps from 126 to 70. All
    // lengths derive from decay, so that one value stretches or shortens the whole hit.
    Tone body{.frequency = hz * 1.8, .endFrequency = hz, .duration = decay * 6.0, .amplitude = amp,
              .envelope = Perc(decay, 0.001, decay * 2.0)};
    AddTone(b, t, body);
    Noise dust{.duration = decay * 3.0, .amplitude = amp * 0.35f, .envelope = Perc(decay * 0.4, 0.001, decay),
               .mode = FilterMode::Lowpass, .cutoff = 900.0, .endCutoff = 200.0, .seed = seed};
    AddNoise(b, t, dust);
}

// The order of from and to sets the direction, and with it the meaning: UiAccept rises from 1100
// to 1650 Hz, UiBack falls from 900 to 620.
void Blip(Buffer& b, double t, double from, double to, double dur, float amp) {
    Tone tone{.frequency = from, .endFrequency = to, .duration = dur, .amplitude = amp, .wave = Wave::Triangle,
              .envelope = Perc(dur * 0.4, 0.002, dur * 0.5)};
    AddTone(b, t, tone);
}

// Last step of the one-shot clips. The tail, in seconds, counts only when reverb is above 0;
// without reverb the clip keeps its length.
Buffer Finish(Buffer b, float peakDbfs, float reverb = 0.0f, double tail = 0.0) {
    if (reverb > 0.0f) {
        // Silence is appended before the reverb so its decay has room to ring; 0.5 s at 44100 Hz
        // adds 22050 samples. TrimTail then drops what fades below -60 dB.
        b.samples.resize(b.samples.size() + size_t(tail * b.sampleRate), 0.0f);
        Reverb(b, reverb, 0.6, 0.45);
        TrimTail(b, -60.0f, 0.05);
    }
    Highpass(b, 25.0);  // no DC or sub-rumble for small speakers
    FadeIn(b, 0.0005);
    FadeOut(b, 0.005);
    // Must come last, because the reverb, the highpass and the fades all change the peak. Targets
    // have to stay at or below kMaxPeakDbfs, or the tool that writes the clips rejects them.
    NormalizePeak(b, peakDbfs);
    return b;
}

// Merge tones: a pentatonic scale so any run of values sounds like a tune.
Buffer Cube(int value) {
    static constexpr std::array<int, 8> kScale{C5, D5, E5, G5, A5, C6, C6 + 2, C6 + 4};
    // value must be 1 to 8, which Render checks before calling: 1 gives C5, 3 gives E5 (76) and 8
    // gives E two octaves above... C6 + 4 (88).
    double hz = NoteHz(kScale[size_t(value - 1)]);
    Buffer b = MakeBuffer(0.8, kRate);
    AddPluck(b, 0.0, {.frequency = hz, .duration = 0.7, .amplitude = 0.5f, .brightness = 0.55, .damping = 0.994,
                      .release = 0.2, .seed = uint32_t(100 + value)});
    Chime(b, 0.0, hz, 0.7, 0.35f);
    Chime(b, 0.0, hz * 1.5, 0.4, 0.08f);  // a fifth above, faint
    return Finish(std::move(b), -3.0f, 0.18f, 0.5);
}

// Dry and dulled by the lowpass, without the low body that ImpactHard has. Variants differ only in
// pitch and seed.
Buffer HitBlock(double hz, uint32_t seed) {
    Buffer b = MakeBuffer(0.25, kRate);
    Knock(b, 0.0, hz, 0.5f, seed, 0.7);
    Lowpass(b, 5000.0);
    return Finish(std::move(b), -6.0f);
}

Buffer ImpactHard(double hz, uint32_t seed) {
    Buffer b = MakeBuffer(0.4, kRate);
    Knock(b, 0.0, hz, 0.6f, seed, 1.0);
    // The body sits at 0.45 of the knock's pitch, so 170 Hz gets 76.5 Hz below it. The seed is
    // shifted by 7 to give the thump different noise from the knock's tick.
    Thump(b, 0.0, hz * 0.45, 0.5f, 0.04, seed + 7);
    return Finish(std::move(b), -4.0f);
}

// low and high are note numbers, not Hz. Render passes pairs seven semitones apart, a fifth, so
// the variants are one gesture moved up.
Buffer CollectItem(int low, int high) {
    Buffer b = MakeBuffer(0.6, kRate);
    Chime(b, 0.0, NoteHz(low), 0.3, 0.4f);
    Chime(b, 0.07, NoteHz(high), 0.45, 0.45f);
    return Finish(std::move(b), -4.0f, 0.15f, 0.4);
}

// The splash waits for this to end, so it stays short: a rising arpeggio and one bright chord.
Buffer Brand() {
    Buffer b = MakeBuffer(1.2, kRate);
    const std::array<int, 4> up{C5, E5, G5, C6};
    for (size_t i = 0; i < up.size(); ++i) Chime(b, 0.08 * double(i), NoteHz(up[i]), 0.45, 0.3f);
    // The chord enters at 0.32, where a fifth note of the 0.08 s arpeggio would fall, so it lands
    // in rhythm. Change the step and this time together.
    for (int n : {C6, C6 + 4, C6 + 7}) {
        Tone pad{.frequency = NoteHz(n), .duration = 0.8, .amplitude = 0.1f, .wave = Wave::Triangle,
                 .envelope = {0.04, 0.35, 0.4}, .vibratoHz = 5.0, .vibratoCents = 6.0};
        AddTone(b, 0.32, pad);
        Chime(b, 0.32, NoteHz(n), 0.8, 0.12f);
    }
    return Finish(std::move(b), -3.0f, 0.3f, 0.3);
}

Buffer LevelCompleted() {
    Buffer b = MakeBuffer(1.6, kRate);
    const std::array<int, 4> up{C5, E5, G5, C6};
    for (size_t i = 0; i < up.size(); ++i)
        AddPluck(b, 0.11 * double(i), {.frequency = NoteHz(up[i]), .duration = 0.6, .amplitude = 0.45f,
                                       .brightness = 0.6, .damping = 0.995, .release = 0.2, .seed = uint32_t(30 + i)});
    // 0.44 is four steps of 0.11, so the chord follows the last pluck on the beat.
    for (int n : {C5, E5, G5, C6}) Chime(b, 0.44, NoteHz(n), 1.1, 0.14f);
    return Finish(std::move(b), -3.0f, 0.25f, 0.8);
}

Buffer Cheer() {
    Buffer b = MakeBuffer(1.5, kRate);
    Noise air{.duration = 1.2, .amplitude = 0.25f, .envelope = {0.25, 0.0, 0.6}, .mode = FilterMode::Bandpass,
              .cutoff = 1200.0, .endCutoff = 2200.0, .resonance = 0.8, .seed = 41};
    AddNoise(b, 0.0, air);
    Rng rng(42);
    const std::array<int, 5> penta{C6, C6 + 2, C6 + 4, C6 + 7, C6 + 9};
    for (int i = 0; i < 14; ++i) {
        // Time and note come from one generator, the time drawn first. Adding, removing or
        // reordering a draw changes the notes after it.
        double t = 0.05 + 0.075 * i + 0.03 * rng.Uniform();
        Chime(b, t, NoteHz(penta[rng.Next() % penta.size()]), 0.35, 0.12f);
    }
    return Finish(std::move(b), -4.0f, 0.25f, 0.6);
}

Buffer Thumps() {
    Buffer b = MakeBuffer(0.7, kRate);
    // Each thump is 6 Hz lower than the one before (70, 64, 58) and has its own seed, so the three
    // don't sound like one sample repeated.
    for (int i = 0; i < 3; ++i) Thump(b, 0.13 * i, 70.0 - 6.0 * i, 0.6f, 0.06, uint32_t(50 + i));
    return Finish(std::move(b), -3.0f);
}

Buffer LevelFailed() {
    Buffer b = MakeBuffer(2.0, kRate);
    const std::array<int, 4> down{G4, G4 - 1, G4 - 2, G4 - 3};
    for (size_t i = 0; i < down.size(); ++i) {
        // Four notes fall by semitones from G4 to E4. The first three last 0.32 s in steps of
        // 0.33; the last is held for 0.9 s and given vibrato, which makes it the ending.
        bool last = i + 1 == down.size();
        Tone t{.frequency = NoteHz(down[i]), .duration = last ? 0.9 : 0.32, .amplitude = 0.4f, .wave = Wave::Triangle,
               .envelope = {0.02, last ? 0.5 : 0.0, last ? 0.4 : 0.08}, .vibratoHz = last ? 5.0 : 0.0,
               .vibratoCents = last ? 18.0 : 0.0};
        AddTone(b, 0.33 * double(i), t);
    }
    Lowpass(b, 2200.0);
    return Finish(std::move(b), -4.0f, 0.2f, 0.5);
}

Buffer UiAccept() {
    Buffer b = MakeBuffer(0.12, kRate);
    Blip(b, 0.0, 1100.0, 1650.0, 0.07, 0.5f);
    Knock(b, 0.0, 900.0, 0.2f, 61, 0.5);
    return Finish(std::move(b), -8.0f);
}

Buffer UiBack() {
    Buffer b = MakeBuffer(0.12, kRate);
    Blip(b, 0.0, 900.0, 620.0, 0.08, 0.5f);
    Knock(b, 0.0, 700.0, 0.2f, 62, 0.5);
    return Finish(std::move(b), -8.0f);
}

Buffer UiReset() {
    Buffer b = MakeBuffer(0.5, kRate);
    Noise sweep{.duration = 0.35, .amplitude = 0.4f, .envelope = {0.05, 0.0, 0.15}, .mode = FilterMode::Bandpass,
                .cutoff = 3500.0, .endCutoff = 500.0, .resonance = 2.0, .seed = 63};
    AddNoise(b, 0.0, sweep);
    // The blips step down three semitones at a time (76, 73, 70), and each also sags by 4%,
    // following the falling noise sweep.
    for (int i = 0; i < 3; ++i) Blip(b, 0.08 * i, NoteHz(E5 - 3 * i), NoteHz(E5 - 3 * i) * 0.96, 0.07, 0.3f);
    return Finish(std::move(b), -7.0f);
}

Buffer ImpactSoft() {
    Buffer b = MakeBuffer(0.35, kRate);
    Thump(b, 0.0, 120.0, 0.6f, 0.045, 71);
    Knock(b, 0.0, 260.0, 0.15f, 72, 0.3);
    Lowpass(b, 3000.0);
    return Finish(std::move(b), -6.0f);
}

Buffer PopBubble() {
    Buffer b = MakeBuffer(0.2, kRate);
    // A rise of almost two octaves within 0.07 s is what reads as a pop; the noise adds the snap
    // at its start.
    Tone pop{.frequency = 380.0, .endFrequency = 1500.0, .duration = 0.07, .amplitude = 0.6f,
             .envelope = Perc(0.02, 0.001, 0.03)};
    AddTone(b, 0.0, pop);
    Noise snap{.duration = 0.03, .amplitude = 0.3f, .envelope = Perc(0.006, 0.0005, 0.01),
               .mode = FilterMode::Bandpass, .cutoff = 2500.0, .resonance = 1.2, .seed = 81};
    AddNoise(b, 0.0, snap);
    return Finish(std::move(b), -4.0f, 0.1f, 0.25);
}

Buffer Bomb() {
    Buffer b = MakeBuffer(1.6, kRate);
    // Three layers share the start: a sine sinking from 95 to 32 Hz for weight, noise whose
    // lowpass closes from 3200 to 120 Hz as the blast dies, and a 0.06 s highpassed crack for the
    // edge.
    Tone body{.frequency = 95.0, .endFrequency = 32.0, .duration = 1.4, .amplitude = 0.8f,
              .envelope = Perc(0.32, 0.002, 0.5)};
    AddTone(b, 0.0, body);
    Noise rumble{.duration = 1.4, .amplitude = 0.7f, .envelope = Perc(0.35, 0.002, 0.6), .mode = FilterMode::Lowpass,
                 .cutoff = 3200.0, .endCutoff = 120.0, .resonance = 0.8, .seed = 91};
    AddNoise(b, 0.0, rumble);
    Noise crack{.duration = 0.06, .amplitude = 0.35f, .envelope = Perc(0.015, 0.0005, 0.03),
                .mode = FilterMode::Highpass, .cutoff = 1500.0, .seed = 92};
    AddNoise(b, 0.0, crack);
    return Finish(std::move(b), -1.5f, 0.15f, 0.6);
}

Buffer GameOver() {
    Buffer b = MakeBuffer(2.6, kRate);
    // E4 - 1 is E flat, which makes the phrase C minor. The chord below matches it with E4 - 13,
    // the same note an octave lower, and enters at 0.72, four steps of 0.18.
    const std::array<int, 4> down{C5, G4, E4 - 1, C4};
    for (size_t i = 0; i < down.size(); ++i)
        AddPluck(b, 0.18 * double(i), {.frequency = NoteHz(down[i]), .duration = 0.8, .amplitude = 0.45f,
                                       .brightness = 0.45, .damping = 0.995, .release = 0.3, .seed = uint32_t(100 + i)});
    for (int n : {C4 - 12, E4 - 13, G4 - 12, C4}) {
        Tone pad{.frequency = NoteHz(n), .duration = 1.7, .amplitude = 0.12f, .wave = Wave::Saw,
                 .envelope = {0.04, 0.9, 0.8}, .vibratoHz = 4.5, .vibratoCents = 8.0};
        AddTone(b, 0.72, pad);
    }
    Thump(b, 0.72, 55.0, 0.4f, 0.12, 103);
    Lowpass(b, 2600.0);
    return Finish(std::move(b), -3.0f, 0.25f, 0.8);
}

Buffer Powerup() {
    Buffer b = MakeBuffer(0.9, kRate);
    Tone rise{.frequency = 280.0, .endFrequency = 1150.0, .duration = 0.6, .amplitude = 0.3f, .wave = Wave::Triangle,
              .envelope = {0.05, 0.0, 0.25}, .vibratoHz = 9.0, .vibratoCents = 25.0};
    AddTone(b, 0.0, rise);
    const std::array<int, 4> up{G5, C6, C6 + 4, C6 + 7};
    for (size_t i = 0; i < up.size(); ++i) Chime(b, 0.12 + 0.1 * double(i), NoteHz(up[i]), 0.35, 0.2f);
    return Finish(std::move(b), -4.0f, 0.2f, 0.5);
}

Buffer Shoot() {
    Buffer b = MakeBuffer(0.5, kRate);
    // The noise band climbs from 450 to 2600 Hz while a quiet sine rises an octave underneath, so
    // the sound seems to move away.
    Noise whoosh{.duration = 0.42, .amplitude = 0.6f, .envelope = {0.09, 0.0, 0.3}, .mode = FilterMode::Bandpass,
                 .cutoff = 450.0, .endCutoff = 2600.0, .resonance = 1.4, .seed = 111};
    AddNoise(b, 0.0, whoosh);
    Tone swoop{.frequency = 160.0, .endFrequency = 320.0, .duration = 0.25, .amplitude = 0.2f,
               .envelope = {0.03, 0.0, 0.18}};
    AddTone(b, 0.0, swoop);
    return Finish(std::move(b), -5.0f);
}

Buffer UnlockNew() {
    Buffer b = MakeBuffer(2.6, kRate);
    const std::array<int, 4> call{G4, C5, E5, G5};
    for (size_t i = 0; i < call.size(); ++i) {
        double t = 0.12 * double(i);
        Tone horn{.frequency = NoteHz(call[i]), .duration = i + 1 == call.size() ? 0.3 : 0.14, .amplitude = 0.22f,
                  .wave = Wave::Saw, .envelope = {0.012, 0.0, 0.06}};
        AddTone(b, t, horn);
        Chime(b, t, NoteHz(call[i]), 0.4, 0.15f);
    }
    for (int n : {C5, E5, G5, C6}) {
        Tone chord{.frequency = NoteHz(n), .duration = 1.5, .amplitude = 0.12f, .wave = Wave::Saw,
                   .envelope = {0.02, 0.7, 0.7}, .vibratoHz = 5.5, .vibratoCents = 7.0};
        AddTone(b, 0.5, chord);
        Chime(b, 0.5, NoteHz(n + 12), 1.3, 0.1f);
    }
    // Placed between the layers on purpose: it softens the saw horns and chord already in the
    // buffer, while the chimes added after it keep their full brightness.
    Lowpass(b, 4500.0);
    Rng rng(121);
    for (int i = 0; i < 8; ++i) Chime(b, 0.6 + 0.09 * i, NoteHz(C6 + int(rng.Next() % 8)), 0.3, 0.05f);
    return Finish(std::move(b), -2.0f, 0.3f, 1.0);
}

// Background music: an eight-bar loop of soft pads, a round bass and a bell arpeggio, 30 s at 64 bpm.
// Rendered with its tails and folded back onto the start, so the loop point cannot be heard.
Buffer Music() {
    // At 64 bpm a beat is 0.9375 s, a bar 3.75 s and eight bars 30 s, which is a whole number of
    // samples (661500) at kMusicRate.
    constexpr double kBeat = 60.0 / 64.0;
    constexpr double kBar = 4.0 * kBeat;
    constexpr int kBars = 8;
    constexpr double kLoop = kBar * kBars;
    // Fmaj7, Am7, Bbmaj7, C6, Fmaj7, Dm7, Gm7, C7sus4: chord tones from the root, plus the bass root.
    struct Chord {
        int root;
        // Listed from low to high, so rising pattern indices also rise in pitch; the first tone
        // need not be the root.
        std::array<int, 4> tones;
    };
    const std::array<Chord, kBars> chords{{{F4 - 24, {F4, A4, C5, E5}},
                                           {A4 - 24, {E4, G4, A4, C5}},
                                           {B4 - 1 - 24, {D4, F4, A4, B4 - 1}},
                                           {C4 - 12, {E4, G4, A4, C5}},
                                           {F4 - 24, {F4, A4, C5, E5}},
                                           {D4 - 12, {D4, F4, A4, C5}},
                                           {G4 - 24, {D4, F4, G4, B4 - 1}},
                                           {C4 - 12, {C4, F4, G4, B4 - 1}}}};
    // The extra 6 s hold what rings past the last bar until WrapLoop folds it back. The layers are
    // kept apart for their own filters, and must match mix in length, since the sum below indexes
    // them all by its size.
    Buffer pads = MakeBuffer(kLoop + 6.0, kMusicRate);
    Buffer bells = MakeBuffer(kLoop + 6.0, kMusicRate);
    Buffer bass = MakeBuffer(kLoop + 6.0, kMusicRate);
    // Which chord tone each eighth plays; -1 rests. Two patterns alternate so the loop does not drone.
    const std::array<std::array<int, 8>, 2> patterns{{{0, 1, 2, 3, 2, 1, -1, 2}, {1, 2, 3, 5, 3, -1, 2, 1}}};
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& c = chords[size_t(bar)];
        double t0 = bar * kBar;
        for (size_t v = 0; v < c.tones.size(); ++v) {
            // Each pad tone is doubled 7 cents below and above. Around 220 Hz the two differ by
            // about 1.8 Hz, heard as a slow shimmer.
            for (double cents : {-7.0, 7.0}) {
                // Lasts 1.6 s beyond the bar, so the old chord fades while the next one swells in
                // over its 0.9 s attack.
                Tone pad{.frequency = NoteHz(c.tones[v] - 12 + cents / 100.0), .duration = kBar + 1.6,
                         .amplitude = 0.05f, .wave = Wave::Triangle, .envelope = {0.9, 0.0, 1.6},
                         .vibratoHz = 0.21 + 0.03 * double(v), .vibratoCents = 4.0};
                AddTone(pads, t0, pad);
            }
        }
        for (int beat : {0, 2}) {
            Tone low{.frequency = NoteHz(c.root), .duration = 2.0 * kBeat, .amplitude = 0.22f,
                     .envelope = {0.02, 0.9, 0.5}};
            AddTone(bass, t0 + beat * kBeat, low);
        }
        const auto& pattern = patterns[size_t(bar % 2)];
        for (size_t e = 0; e < pattern.size(); ++e) {
            int idx = pattern[e];
            // Rests must be skipped before the index is used: -1 % 4 is -1, which as a size_t
            // would point far outside tones.
            if (idx < 0) continue;
            // Indices of 4 and up wrap to the same chord an octave higher: 5 gives tones[1] plus
            // 12. The last 12 lifts the whole arpeggio above the pads.
            int note = c.tones[size_t(idx % 4)] + 12 * (idx / 4) + 12;
            double t = t0 + double(e) * kBeat / 2.0;
            Chime(bells, t, NoteHz(note), 1.0, 0.07f);
            AddPluck(bells, t, {.frequency = NoteHz(note), .duration = 0.9, .amplitude = 0.06f, .brightness = 0.35,
                                .damping = 0.993, .release = 0.3, .seed = uint32_t(200 + bar * 8 + int(e))});
        }
    }
    Lowpass(pads, 1800.0);
    // The delay is three quarters of a beat, about 0.7 s, so repeats fall between the eighths.
    // Echo runs before the lowpass, which therefore dulls the repeats too.
    Echo(bells, kBeat * 0.75, 0.35f, 0.3f);
    Lowpass(bells, 5000.0);
    Buffer mix = MakeBuffer(kLoop + 6.0, kMusicRate);
    for (size_t i = 0; i < mix.samples.size(); ++i) mix.samples[i] = pads.samples[i] + bells.samples[i] + bass.samples[i];
    Reverb(mix, 0.35f, 0.75, 0.5);
    Highpass(mix, 30.0);
    // Comes after the reverb so that its tail is folded in as well. Finish isn't used for this
    // clip: its fades would leave a dip at the loop point.
    WrapLoop(mix, kLoop);
    NormalizePeak(mix, -4.0f);
    static_assert(kMusicRate * 2 == kRate);
    Buffer shipped = UpsampleLoop2x(mix);
    // Levelled again because an interpolated sample can rise above both its neighbours, so the
    // peak set before upsampling may no longer hold.
    NormalizePeak(shipped, -4.0f);
    return shipped;
}

}  // namespace

std::optional<Buffer> Render(std::string_view name) {
    if (name == "SFX_SONIC_BRAND") return Brand();
    if (name == "BGM") return Music();
    if (name == "SFX_IMPACT_HARD_1") return ImpactHard(170.0, 11);
    if (name == "SFX_IMPACT_HARD_2") return ImpactHard(205.0, 12);
    if (name == "SFX_IMPACT_HARD_3") return ImpactHard(240.0, 13);
    if (name == "SFX_COLLECT_ITEM_1") return CollectItem(C6, C6 + 7);
    if (name == "SFX_COLLECT_ITEM_2") return CollectItem(C6 + 2, C6 + 9);
    if (name == "SFX_COLLECT_ITEM_3") return CollectItem(C6 + 4, C6 + 11);
    if (name == "SFX_COLLECT_ITEM_4") return CollectItem(C6 + 7, C6 + 14);
    if (name == "SFX_LEVEL_COMPLETED") return LevelCompleted();
    if (name == "SFX_CHEER") return Cheer();
    if (name == "SFX_THUMPS") return Thumps();
    if (name == "SFX_LEVEL_FAILED") return LevelFailed();
    if (name == "UI_ACCEPT") return UiAccept();
    if (name == "UI_BACK") return UiBack();
    if (name == "UI_RESET") return UiReset();
    if (name == "SFX_IMPACT_SOFT") return ImpactSoft();
    if (name == "SFX_POP_BUBBLE") return PopBubble();
    if (name == "SFX_BOMB_1") return Bomb();
    if (name == "SFX_GAMEOVER") return GameOver();
    if (name == "SFX_HIT_BLOCK_1") return HitBlock(330.0, 21);
    if (name == "SFX_HIT_BLOCK_2") return HitBlock(395.0, 22);
    if (name == "SFX_POWERUP") return Powerup();
    if (name == "SFX_SHOOT") return Shoot();
    if (name == "SFX_UNLOCK_NEW") return UnlockNew();
    constexpr std::string_view kCube = "SFX_CUBE_";
    // Accepts the prefix plus exactly one character: SFX_CUBE_8 gives 8, while SFX_CUBE_9,
    // SFX_CUBE_0 and SFX_CUBE_10 end up with no clip. This check is what keeps Cube's table index
    // in range.
    if (name.size() == kCube.size() + 1 && name.substr(0, kCube.size()) == kCube) {
        int v = name.back() - '0';
        if (v >= 1 && v <= 8) return Cube(v);
    }
    return std::nullopt;
}

}  // namespace sfx
