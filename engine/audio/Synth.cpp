/*
 * Generators add tones, noise and plucked strings into a mono Buffer, and effects then rewrite the
 * same samples in place. A generator turns its start and duration into frames, grows the buffer to
 * fit and sums onto what is there, so sounds can overlap. Effects see just the samples present
 * when they run: sounds added later stay dry, and reverb or echo tails are cut at the buffer's end
 * unless room was made before. EncodeWav16 turns the result into a WAV, and DecodeWav16 reads one
 * back.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Paths.h"

namespace engine::synth {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kMinEdge = 0.0005;  // seconds; shorter attacks or releases would click

size_t FrameAt(const Buffer& b, double seconds) { return size_t(std::max(0.0, std::round(seconds * b.sampleRate))); }

void EnsureFrames(Buffer& b, size_t frames) {
    if (b.samples.size() < frames) b.samples.resize(frames, 0.0f);
}

// Sum of harmonics up to maxHarmonic for the band-limited shapes. sin(kφ) comes from the Chebyshev
// recurrence, so a note costs one sine and one cosine per sample however many harmonics it has.
double WaveAt(Wave wave, double phase, int maxHarmonic) {
    if (wave == Wave::Sine) return std::sin(phase);
    // Triangle harmonics fall as 1/k², so the first few carry all of its sound.
    if (wave == Wave::Triangle) maxHarmonic = std::min(maxHarmonic, 15);
    // sin((k+1)φ) = 2·cos(φ)·sin(kφ) - sin((k-1)φ). prev starts at sin(0) = 0 and cur at sin(φ),
    // so each pass has sin(kφ) in cur.
    const double c2 = 2.0 * std::cos(phase);
    double prev = 0.0, cur = std::sin(phase), sum = 0.0;
    for (int k = 1; k <= maxHarmonic; ++k) {
        switch (wave) {
            case Wave::Triangle:
                // Odd harmonics with alternating signs: k = 1 gives +sin(φ), k = 3 gives
                // -sin(3φ)/9, k = 5 gives +sin(5φ)/25.
                if (k & 1) sum += ((k >> 1) & 1 ? -cur : cur) / (k * k);
                break;
            case Wave::Square:
                if (k & 1) sum += cur / k;
                break;
            case Wave::Saw: sum += (k & 1 ? cur : -cur) / k; break;
            case Wave::Sine: break;
        }
        double next = c2 * cur - prev;
        prev = cur;
        cur = next;
    }
    switch (wave) {
        case Wave::Triangle: return sum * 8.0 / (kPi * kPi);
        case Wave::Square: return sum * 4.0 / kPi;
        case Wave::Saw: return sum * 2.0 / kPi;
        case Wave::Sine: break;
    }
    return sum;
}

// Topology-preserving state-variable filter: stable while its cutoff sweeps.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    double Run(double x, double cutoff, double q, int rate, FilterMode mode) {
        // The clamp keeps the tangent finite and positive, since it runs to infinity at half the
        // sample rate. At a quarter of the rate, g is tan(π/4) = 1.
        double g = std::tan(kPi * std::clamp(cutoff, 10.0, 0.45 * rate) / rate);
        double k = 1.0 / std::max(q, 0.1);
        double a1 = 1.0 / (1.0 + g * (g + k));
        double a2 = g * a1;
        double a3 = g * a2;
        // v1 is the band-pass output and v2 the low-pass one, both solved for the current sample
        // from the two integrator states. The high-pass is what remains of x after taking them
        // away.
        double v3 = x - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        switch (mode) {
            case FilterMode::Lowpass: return v2;
            case FilterMode::Bandpass: return v1 * k;  // unity gain at the centre
            case FilterMode::Highpass: return x - k * v1 - v2;
        }
        return v2;
    }
};
}  // namespace

Buffer MakeBuffer(double seconds, int sampleRate) {
    Buffer b;
    b.sampleRate = sampleRate;
    b.samples.assign(size_t(std::max(0.0, std::round(seconds * sampleRate))), 0.0f);
    return b;
}

// Zero would map to itself for ever, which is why the constructor replaces a zero seed. The shifts
// and xors never turn a nonzero state into zero.
uint32_t Rng::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}
float Rng::Uniform() { return float(Next() >> 8) / float(1u << 24); }
float Rng::Bipolar() { return Uniform() * 2.0f - 1.0f; }

double Envelope::Level(double t, double duration) const {
    if (t < 0.0 || t >= duration) return 0.0;
    double a = std::max(attack, kMinEdge);
    double r = std::min(std::max(release, kMinEdge), duration);
    double level = t < a ? 0.5 - 0.5 * std::cos(kPi * t / a) : 1.0;
    if (decay > 0.0 && t > a) level *= std::exp(-(t - a) / decay);
    // The release multiplies whatever level attack and decay left, so it joins without a step.
    // With duration 0.5 and release 0.02 it starts at 0.48, and at 0.49 the factor is 0.5.
    double tr = t - (duration - r);
    if (tr > 0.0) level *= 0.5 + 0.5 * std::cos(kPi * tr / r);
    return level;
}

void AddTone(Buffer& b, double start, const Tone& tone) {
    if (tone.duration <= 0.0 || tone.frequency <= 0.0) return;
    const size_t first = FrameAt(b, start);
    const size_t frames = FrameAt(b, tone.duration);
    EnsureFrames(b, first + frames);
    const double rate = b.sampleRate;
    const double endHz = tone.endFrequency > 0.0 ? tone.endFrequency : tone.frequency;
    // The highest pitch the note reaches, by glide or vibrato, sets one harmonic count for the
    // whole note, so no harmonic drops in or out midway. A steady 440 Hz at a 44100 Hz rate allows
    // int(16000 / 440) = 36.
    const double topHz = std::max(tone.frequency, endHz) * std::pow(2.0, std::abs(tone.vibratoCents) / 1200.0);
    const int harmonics = std::clamp(int(std::min(0.45 * rate, 16000.0) / topHz), 1, 64);
    double phase = 0.0, modPhase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        double u = t / tone.duration;
        double hz = tone.frequency * std::pow(endHz / tone.frequency, u);
        if (tone.vibratoHz > 0.0) hz *= std::pow(2.0, tone.vibratoCents * std::sin(2.0 * kPi * tone.vibratoHz * t) / 1200.0);
        double fm = 0.0;
        if (tone.fmRatio > 0.0 && tone.fmIndex != 0.0) {
            double index = tone.fmDecay > 0.0 ? tone.fmIndex * std::exp(-t / tone.fmDecay) : tone.fmIndex;
            fm = index * std::sin(modPhase);
            modPhase += 2.0 * kPi * hz * tone.fmRatio / rate;
        }
        double v = WaveAt(tone.wave, phase + fm, harmonics);
        b.samples[first + i] += float(tone.amplitude * tone.envelope.Level(t, tone.duration) * v);
        // Adding up the phase step by step keeps the wave continuous while hz changes. Computing
        // it as hz times t would bend the pitch wrongly under a glide.
        phase += 2.0 * kPi * hz / rate;
        // Taking off 1024 whole turns leaves the sines unchanged and keeps the phase small enough
        // to stay precise on long notes.
        if (phase > 2.0 * kPi * 1024.0) phase -= 2.0 * kPi * 1024.0;
        if (modPhase > 2.0 * kPi * 1024.0) modPhase -= 2.0 * kPi * 1024.0;
    }
}

void AddNoise(Buffer& b, double start, const Noise& noise) {
    if (noise.duration <= 0.0) return;
    const size_t first = FrameAt(b, start);
    const size_t frames = FrameAt(b, noise.duration);
    EnsureFrames(b, first + frames);
    const double endCutoff = noise.endCutoff > 0.0 ? noise.endCutoff : noise.cutoff;
    Rng rng(noise.seed);
    Svf filter;
    for (size_t i = 0; i < frames; ++i) {
        double t = double(i) / b.sampleRate;
        double cutoff = noise.cutoff * std::pow(endCutoff / noise.cutoff, t / noise.duration);
        double v = filter.Run(rng.Bipolar(), cutoff, noise.resonance, b.sampleRate, noise.mode);
        b.samples[first + i] += float(noise.amplitude * noise.envelope.Level(t, noise.duration) * v);
    }
}

void AddPluck(Buffer& b, double start, const Pluck& p) {
    if (p.duration <= 0.0 || p.frequency <= 0.0) return;
    const size_t first = FrameAt(b, start);
    const size_t frames = FrameAt(b, p.duration);
    EnsureFrames(b, first + frames);
    // Loop delay in samples; the averaging filter adds half a sample.
    const double delay = std::max(2.0, b.sampleRate / p.frequency - 0.5);
    // Long enough that the first computed sample reads no index below 0. For 220 Hz at a 44100 Hz
    // rate, delay is about 199.95 and excite 201, so n = 201 reads around 1.05 and 0.05.
    const size_t excite = size_t(std::ceil(delay)) + 1;
    std::vector<double> y(frames + excite, 0.0);
    Rng rng(p.seed);
    double lp = 0.0, mean = 0.0;
    const double a = std::clamp(p.brightness, 0.02, 1.0);
    for (size_t i = 0; i < excite; ++i) {
        lp += a * (rng.Bipolar() - lp);
        y[i] = lp;
        mean += lp;
    }
    // The averaging loop passes a constant offset almost unweakened, so an offset in the noise
    // would hang under the note until damping wore it down.
    mean /= double(excite);
    for (size_t i = 0; i < excite; ++i) y[i] -= mean;
    auto at = [&](double x) {
        size_t i = size_t(x);
        double fr = x - double(i);
        return y[i] * (1.0 - fr) + y[i + 1] * fr;
    };
    // Each sample is the damped average of two neighbours about one period back. The delay of at
    // least 2 means at() reads only samples already written.
    for (size_t n = excite; n < y.size(); ++n) y[n] = p.damping * 0.5 * (at(double(n) - delay) + at(double(n) - delay - 1.0));
    Envelope env{0.001, 0.0, p.release};
    for (size_t i = 0; i < frames; ++i)
        b.samples[first + i] += float(p.amplitude * env.Level(double(i) / b.sampleRate, p.duration) * y[i]);
}

void Lowpass(Buffer& b, double cutoff) {
    double a = 1.0 - std::exp(-2.0 * kPi * cutoff / b.sampleRate);
    double z = 0.0;
    for (float& s : b.samples) {
        z += a * (s - z);
        s = float(z);
    }
}

void Highpass(Buffer& b, double cutoff) {
    double a = 1.0 - std::exp(-2.0 * kPi * cutoff / b.sampleRate);
    double z = 0.0;
    for (float& s : b.samples) {
        z += a * (s - z);
        s = float(s - z);
    }
}

void Reverb(Buffer& b, float wet, double roomSize, double damping) {
    const double scale = b.sampleRate / 44100.0;
    const int combLengths[] = {1116, 1188, 1277, 1356};
    const int allpassLengths[] = {556, 441};
    // Runs from 0.7 to 0.98; staying below 1 is what makes the tail die away. The default room
    // size of 0.7 gives 0.896.
    const double feedback = 0.7 + 0.28 * std::clamp(roomSize, 0.0, 1.0);
    const double damp = std::clamp(damping, 0.0, 1.0);
    std::vector<double> rev(b.samples.size(), 0.0);
    for (int len : combLengths) {
        // The lengths are in samples at 44100 Hz and scale with the rate to keep the same times:
        // 1116 becomes 558 at 22050 Hz.
        size_t n = size_t(std::max(1.0, len * scale));
        std::vector<double> line(n, 0.0);
        double store = 0.0;
        size_t pos = 0;
        for (size_t i = 0; i < b.samples.size(); ++i) {
            // Reading a slot before writing it gives the value from n samples ago. store smooths
            // the feedback, so highs fade faster than lows on every trip round.
            double out = line[pos];
            store = out * (1.0 - damp) + store * damp;
            line[pos] = b.samples[i] * 0.25 + store * feedback;
            rev[i] += out;
            pos = pos + 1 == n ? 0 : pos + 1;
        }
    }
    // Unlike the combs, which run side by side from the dry input, these run one after the other
    // on the summed result and thicken its echoes.
    for (int len : allpassLengths) {
        size_t n = size_t(std::max(1.0, len * scale));
        std::vector<double> line(n, 0.0);
        size_t pos = 0;
        for (double& s : rev) {
            double delayed = line[pos];
            line[pos] = s + delayed * 0.5;
            s = delayed - s * 0.5;
            pos = pos + 1 == n ? 0 : pos + 1;
        }
    }
    for (size_t i = 0; i < b.samples.size(); ++i) b.samples[i] += float(wet * rev[i]);
}

void Echo(Buffer& b, double delaySeconds, float feedback, float wet) {
    size_t d = FrameAt(b, delaySeconds);
    if (d == 0) return;
    std::vector<double> e(b.samples.size(), 0.0);
    // e is the wet signal alone, and b stays dry until the second loop. An impulse comes back at d
    // with gain wet, at 2d with wet times feedback, and so on.
    for (size_t n = d; n < b.samples.size(); ++n) e[n] = b.samples[n - d] + feedback * e[n - d];
    for (size_t n = 0; n < b.samples.size(); ++n) b.samples[n] += float(wet * e[n]);
}

void FadeIn(Buffer& b, double seconds) {
    size_t n = std::min(FrameAt(b, seconds), b.samples.size());
    for (size_t i = 0; i < n; ++i) b.samples[i] *= float(0.5 - 0.5 * std::cos(kPi * double(i) / double(n)));
}

void FadeOut(Buffer& b, double seconds) {
    size_t n = std::min(FrameAt(b, seconds), b.samples.size());
    size_t total = b.samples.size();
    for (size_t i = 0; i < n; ++i)
        b.samples[total - 1 - i] *= float(0.5 - 0.5 * std::cos(kPi * double(i) / double(n)));
}

void WrapLoop(Buffer& b, double loopSeconds) {
    size_t loop = FrameAt(b, loopSeconds);
    if (loop == 0 || b.samples.size() <= loop) {
        EnsureFrames(b, loop);
        return;
    }
    // The modulo folds a tail longer than the loop as often as needed: with loop 1000, sample 2300
    // lands on 300.
    for (size_t i = loop; i < b.samples.size(); ++i) b.samples[i % loop] += b.samples[i];
    b.samples.resize(loop);
}

void TrimTail(Buffer& b, float thresholdDb, double fadeSeconds) {
    float threshold = std::pow(10.0f, thresholdDb / 20.0f) * Peak(b);
    size_t last = b.samples.size();
    while (last > 0 && std::abs(b.samples[last - 1]) <= threshold) --last;
    // Keeps up to fadeSeconds of the quiet part, so the fade falls on that rather than on the last
    // loud samples.
    b.samples.resize(std::min(b.samples.size(), last + FrameAt(b, fadeSeconds)));
    FadeOut(b, fadeSeconds);
}

float Peak(const Buffer& b) {
    float p = 0.0f;
    for (float s : b.samples) p = std::max(p, std::abs(s));
    return p;
}

float PeakDbfs(const Buffer& b) {
    float p = Peak(b);
    return p > 0.0f ? 20.0f * std::log10(p) : -200.0f;
}

void NormalizePeak(Buffer& b, float peakDbfs) {
    float p = Peak(b);
    if (p <= 0.0f) return;
    float g = std::pow(10.0f, peakDbfs / 20.0f) / p;
    for (float& s : b.samples) s *= g;
}

namespace {
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}
// Bytes go through uint8_t first because a negative char would spread its sign over the higher
// bytes. The caller must make sure that four bytes exist at this position.
uint32_t Get32(std::string_view s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t Get16(std::string_view s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
}  // namespace

std::vector<uint8_t> EncodeWav16(const Buffer& b) {
    const uint32_t dataBytes = uint32_t(b.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, uint32_t(b.sampleRate));
    Put32(out, uint32_t(b.sampleRate * 2));
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float s : b.samples) {
        // Scaling by 32767 treats both signs alike: 1 becomes 32767, -1 becomes -32767, and -32768
        // is never written.
        long v = std::lround(std::clamp(double(s), -1.0, 1.0) * 32767.0);
        Put16(out, uint16_t(int16_t(v)));
    }
    return out;
}

bool WriteWav16(const std::string& path, const Buffer& b) {
    auto bytes = EncodeWav16(b);
    return paths::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<Buffer> DecodeWav16(std::string_view s) {
    if (s.size() < 12 || s.substr(0, 4) != "RIFF" || s.substr(8, 4) != "WAVE") return std::nullopt;
    int channels = 0, rate = 0, bits = 0, format = 0;
    size_t at = 12;
    while (at + 8 <= s.size()) {
        std::string_view id = s.substr(at, 4);
        size_t size = Get32(s, at + 4);
        size_t body = at + 8;
        // A size that runs past the end is cut to what is there, so a truncated file still gives
        // the samples it has.
        if (body + size > s.size()) size = s.size() - body;
        if (id == "fmt " && size >= 16) {
            format = Get16(s, body);
            channels = Get16(s, body + 2);
            rate = int(Get32(s, body + 4));
            bits = Get16(s, body + 14);
        } else if (id == "data") {
            // The format chunk must come before the data: until it is read, format is 0 and the
            // file is refused.
            if ((format != 1 && format != 0xFFFE) || bits != 16 || channels < 1 || rate <= 0) return std::nullopt;
            Buffer b;
            b.sampleRate = rate;
            size_t frameBytes = size_t(channels) * 2;
            b.samples.reserve(size / frameBytes);
            for (size_t i = body; i + frameBytes <= body + size; i += frameBytes)
                b.samples.push_back(float(int16_t(Get16(s, i))) / 32768.0f);
            return b;
        }
        // RIFF pads odd-sized chunks to an even length, so a 5-byte chunk is followed by one extra
        // byte.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// Twelve notes double the frequency, so 81 gives 880 Hz, and fractional notes fall between keys.
double NoteHz(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

}  // namespace engine::synth
