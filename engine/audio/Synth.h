// A small offline synthesiser for procedural sound: tones, noise, plucked strings, a few effects and a
// 16-bit WAV writer. Everything is deterministic: the same calls give the same samples, bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::synth {

// Mono samples in -1..1.
struct Buffer {
    int sampleRate = 44100;
    std::vector<float> samples;
    double Seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};
Buffer MakeBuffer(double seconds, int sampleRate);

// xorshift32: tiny, fast and the same everywhere, unlike the standard library's distributions.
class Rng {
public:
    explicit Rng(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next();
    float Uniform();  // [0, 1)
    float Bipolar();  // [-1, 1)
private:
    uint32_t state_;
};

// Raised-cosine attack, exponential decay, raised-cosine release ending at exactly zero: no clicks.
struct Envelope {
    double attack = 0.005;  // seconds
    double decay = 0.0;     // time constant in seconds after the attack; 0 holds full level
    double release = 0.02;  // seconds, ending at the note's end
    double Level(double t, double duration) const;
};

// Band-limited shapes (built from harmonics below Nyquist).
enum class Wave { Sine, Triangle, Square, Saw };

struct Tone {
    double frequency = 440.0;
    double endFrequency = 0.0;  // exponential glide to this by the end; 0 keeps the pitch
    double duration = 0.5;
    float amplitude = 0.5f;
    Wave wave = Wave::Sine;
    Envelope envelope;
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;
    // Two-operator FM (bells, chimes): modulator at frequency × fmRatio, index decaying with fmDecay.
    double fmRatio = 0.0;
    double fmIndex = 0.0;
    double fmDecay = 0.0;  // time constant; 0 keeps the index
};
void AddTone(Buffer& buffer, double start, const Tone& tone);

enum class FilterMode { Lowpass, Bandpass, Highpass };

// Filtered white noise (whooshes, hisses, crackle of a boom).
struct Noise {
    double duration = 0.3;
    float amplitude = 0.3f;
    Envelope envelope;
    FilterMode mode = FilterMode::Lowpass;
    double cutoff = 4000.0;
    double endCutoff = 0.0;  // exponential sweep to this; 0 keeps the cutoff
    double resonance = 0.7;  // filter Q
    uint32_t seed = 1;
};
void AddNoise(Buffer& buffer, double start, const Noise& noise);

// Karplus-Strong string: warm plucks and, with low brightness, woody knocks.
struct Pluck {
    double frequency = 220.0;
    double duration = 1.0;
    float amplitude = 0.5f;
    double brightness = 0.5;  // 0 dull .. 1 bright
    double damping = 0.996;   // loop gain per period; lower dies faster
    double release = 0.05;
    uint32_t seed = 1;
};
void AddPluck(Buffer& buffer, double start, const Pluck& pluck);

// Effects, in place.
void Lowpass(Buffer& buffer, double cutoff);   // one pole
void Highpass(Buffer& buffer, double cutoff);  // one pole; also removes DC
// Small mono room: four combs and two allpasses. Leaves the buffer's length alone; make room for the tail.
void Reverb(Buffer& buffer, float wet, double roomSize = 0.7, double damping = 0.4);
void Echo(Buffer& buffer, double delaySeconds, float feedback, float wet);
void FadeIn(Buffer& buffer, double seconds);
void FadeOut(Buffer& buffer, double seconds);
// Mixes the samples past loopSeconds back onto the start and cuts there, so the result loops seamlessly.
void WrapLoop(Buffer& buffer, double loopSeconds);
// Drops the trailing part quieter than thresholdDb and fades the new end.
void TrimTail(Buffer& buffer, float thresholdDb, double fadeSeconds = 0.01);

float Peak(const Buffer& buffer);
// 20·log10(peak); -inf-ish (-200) for silence.
float PeakDbfs(const Buffer& buffer);
// Scales so the peak lands on peakDbfs. Silence stays silence.
void NormalizePeak(Buffer& buffer, float peakDbfs);

// 16-bit PCM mono WAV, rounded to nearest and clamped.
std::vector<uint8_t> EncodeWav16(const Buffer& buffer);
bool WriteWav16(const std::string& path, const Buffer& buffer);
// Reads a 16-bit PCM WAV (the first channel of several); nothing for anything else.
std::optional<Buffer> DecodeWav16(std::string_view bytes);

// Equal-tempered pitch: MIDI note 69 is A4 = 440 Hz.
double NoteHz(double midiNote);

}  // namespace engine::synth
