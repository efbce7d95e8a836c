#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {

namespace {
constexpr const char* kTag = "[Audio]";
// SDL_mixer keeps one global output, so a second device object must stay silent.
bool gDeviceOpen = false;

// ALSA prints its own errors on stderr (nine lines on a machine without a sound card). They go to the
// log file instead; the player reads one line from Open. SDL loads libasound itself, so this reaches it
// through the same loaded library, and a system without ALSA is simply left alone.
extern "C" void AlsaToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string where = std::string(file ? file : "?") + ":" + std::to_string(line) + " " + (function ? function : "");
    log::WriteQuiet(log::Level::Info, kTag,
                    "ALSA " + where + ": " + text + (err ? std::string(" (") + std::to_string(err) + ")" : ""));
}

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept for the process's life
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&AlsaToLog);
}
// Whether ALSA could play: a sound card, or else a default device that opens (a plugin, say). Without
// either SDL still picks ALSA, fails to open it, and taking it down to fall back to the dummy then
// waits ~100 ms for ALSA's hotplug thread. `why` says what failed.
bool AlsaCanPlay(std::string& why) {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // the one QuietAlsa keeps
    if (!lib) return true;  // no ALSA: SDL's choice is left alone
    using CardNext = int (*)(int*);
    using PcmOpen = int (*)(void**, const char*, int, int);
    using PcmClose = int (*)(void*);
    using StrError = const char* (*)(int);
    auto next = reinterpret_cast<CardNext>(dlsym(lib, "snd_card_next"));
    auto open = reinterpret_cast<PcmOpen>(dlsym(lib, "snd_pcm_open"));
    auto close = reinterpret_cast<PcmClose>(dlsym(lib, "snd_pcm_close"));
    auto error = reinterpret_cast<StrError>(dlsym(lib, "snd_strerror"));
    if (!next || !open || !close) return true;
    int card = -1;
    if (next(&card) == 0 && card >= 0) return true;
    const char* device = std::getenv("AUDIODEV");  // as SDL's ALSA driver picks its device
    if (!device || !*device) device = "default";
    void* pcm = nullptr;
    constexpr int kPlayback = 0, kNonBlocking = 1;  // SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK
    const int rc = open(&pcm, device, kPlayback, kNonBlocking);
    if (rc == 0) {
        close(pcm);
        return true;
    }
    why = std::string("ALSA: no sound card, ") + device + ": " + (error ? error(rc) : std::to_string(rc));
    return false;
}

// What SDL would try when ALSA cannot play: the drivers it tries before ALSA, in its own order (those
// after it are never reached while ALSA loads), then the dummy.
std::string DriversBeforeAlsa() {
    std::string list;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* d = SDL_GetAudioDriver(i);
        if (!d || !SDL_strcmp(d, "alsa")) break;
        if (!SDL_strcmp(d, "dummy") || !SDL_strcmp(d, "disk")) continue;  // taken only when named
        list += d;
        list += ',';
    }
    return list + "dummy";
}

// ~2.9 ms at 44.1 kHz: the close then waits at most ~9 ms.
constexpr int kDummyChunkSamples = 128;
}  // namespace

AudioDevice::AudioDevice() { mixer_.SetChangeHook(&AudioDevice::OnMixerChanged, this); }

AudioDevice::~AudioDevice() {
    Close();
    for (AudioSource* s : sources_) s->device_ = nullptr;
}

bool AudioDevice::InitDriver(const char* name) {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        // Through the subsystem count, so SDL_mixer and the application's SDL_Quit agree it is up.
        if (name) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name, SDL_HINT_OVERRIDE);
        int rc = SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (name) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (rc != 0) return false;
        ownsAudioInit_ = true;
        return true;
    }
    if (!name) return true;
    const char* current = SDL_GetCurrentAudioDriver();
    if (current && SDL_strcmp(current, name) == 0) return true;
    SDL_AudioQuit();
    return SDL_AudioInit(name) == 0;
}

void AudioDevice::ReleaseDriver() {
    if (ownsAudioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudioInit_ = false;
}

bool AudioDevice::TryOpen(const AudioDeviceOptions& options) {
    // SDL's dummy thread sleeps one chunk per callback and two more when closing, and the close
    // waits for it: 1024 samples cost ~57 ms at every exit. Nobody hears the dummy, so its chunk is short.
    int chunk = options.chunkSamples;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && SDL_strcmp(driver, "dummy") == 0) chunk = std::min(chunk, kDummyChunkSamples);
    return Mix_OpenAudio(options.frequency, AUDIO_S16SYS, 2, chunk) == 0;
}

bool AudioDevice::Open(const AudioDeviceOptions& options) {
    if (open_) return true;
    if (gDeviceOpen) {
        log::Error(kTag, "another audio device is already open; this one stays silent");
        return false;
    }
    std::string driver = options.driver;
    if (const char* env = std::getenv("PLUMDROP_AUDIO_DRIVER"); env && *env) driver = env;
    const char* wanted = driver.empty() ? nullptr : driver.c_str();

    if (driver != "dummy") QuietAlsa();
    std::string alsaWhy, choice;
    if (!wanted && !SDL_getenv("SDL_AUDIODRIVER") && !AlsaCanPlay(alsaWhy)) {
        choice = DriversBeforeAlsa();
        wanted = choice.c_str();
    }
    bool ok = InitDriver(wanted) && TryOpen(options);
    bool fellBack = false;
    auto fallBack = [&](const std::string& why) {
        log::WriteQuiet(log::Level::Info, kTag, "cannot open the audio device (" + why + "); using the dummy driver");
        log::Warning(kTag, "no audio device; sound off");
        fellBack = true;
    };
    if (!ok && driver != "dummy") {
        fallBack(SDL_GetError());
        ok = InitDriver("dummy") && TryOpen(options);
    } else if (const char* now = SDL_GetCurrentAudioDriver(); ok && !choice.empty() && now && !SDL_strcmp(now, "dummy")) {
        fallBack(alsaWhy);  // nothing before the dummy in SDL's list could play either
    }
    if (!ok) {
        log::Error(kTag, std::string("no audio device at all (") + SDL_GetError() + "); sound is off");
        ReleaseDriver();
        return false;
    }
    // OGG support may be built in or missing; WAV always works, so a failure here is only worth a note.
    mixInit_ = true;
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        log::Info(kTag, std::string("OGG decoder not available: ") + Mix_GetError());

    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    frequency_ = freq;
    outputChannels_ = channels;
    const char* name = SDL_GetCurrentAudioDriver();
    driver_ = name ? name : "";
    open_ = true;
    paused_ = false;
    gDeviceOpen = true;
    ++generation_;

    // SDL_mixer starts with its own channel count; take exactly what we track, and at least what the
    // sources that already exist need.
    int want = std::max<int>(std::max(options.initialVoices, 1), int(sources_.size()));
    int got = Mix_AllocateChannels(want);
    voices_.assign(size_t(got), nullptr);
    freeVoices_.clear();
    freeVoices_.reserve(size_t(got));
    for (int v = got - 1; v >= 0; --v) freeVoices_.push_back(v);
    for (AudioSource* s : sources_) {
        s->voice_ = TakeVoice(s);
        ApplyVolume(*s);
    }
    const std::string opened =
        "opened '" + driver_ + "' at " + std::to_string(freq) + " Hz, " + std::to_string(channels) + " channels";
    if (fellBack)
        log::WriteQuiet(log::Level::Info, kTag, opened);  // the player has been told: sound off
    else
        log::Info(kTag, opened);
    return true;
}

void AudioDevice::Close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (AudioSource* s : sources_) {
        s->voice_ = -1;
        s->playing_ = false;
    }
    voices_.clear();
    freeVoices_.clear();
    // Handles still held elsewhere keep their chunk alive; the generation check stops them playing.
    clips_.clear();
    Mix_CloseAudio();
    if (mixInit_) Mix_Quit();
    mixInit_ = false;
    ReleaseDriver();
    open_ = false;
    paused_ = false;
    gDeviceOpen = false;
    driver_.clear();
    frequency_ = 0;
    outputChannels_ = 0;
}

void AudioDevice::SetPaused(bool paused) {
    if (!open_ || paused == paused_) return;
    paused_ = paused;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

AudioClip AudioDevice::LoadClip(std::string_view assetPath) {
    if (!open_) return {};
    std::string key(assetPath);
    if (auto it = clips_.find(key); it != clips_.end()) return AudioClip(it->second);
    auto file = paths::FindAsset(assetPath);
    if (!file) {
        log::Warning(kTag, "clip not found: " + key);
        clips_.emplace(key, nullptr);
        return {};
    }
    return LoadResolved(key, *file);
}

AudioClip AudioDevice::LoadClipFile(const std::string& filePath) {
    if (!open_) return {};
    if (auto it = clips_.find(filePath); it != clips_.end()) return AudioClip(it->second);
    return LoadResolved(filePath, filePath);
}

namespace {

// Owned as SDL_mixer's own chunks are: Mix_FreeChunk frees the samples and the chunk with SDL_free.
Mix_Chunk* WrapSamples(Uint8* samples, Uint32 bytes) {
    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (!chunk) {
        SDL_free(samples);
        return nullptr;
    }
    chunk->allocated = 1;
    chunk->abuf = samples;
    chunk->alen = bytes;
    chunk->volume = MIX_MAX_VOLUME;
    return chunk;
}

// A WAV file (the game's own clips are), converted through an audio stream in pieces straight into a
// buffer of the final size. SDL_mixer's own path converts the whole file at once in a buffer up to 16
// times its size (21 MB for a 1.3 MB music file) and keeps all of it. Nothing when the file is not WAV.
Mix_Chunk* LoadWavStreamed(const std::string& filePath, int frequency, Uint16 format, int channels) {
    if (frequency <= 0 || channels <= 0) return nullptr;
    SDL_RWops* rw = SDL_RWFromFile(filePath.c_str(), "rb");
    if (!rw) return nullptr;
    SDL_AudioSpec spec{};
    Uint8* wav = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &wav, &len)) return nullptr;
    if (spec.freq == frequency && spec.format == AUDIO_S16SYS && format == AUDIO_S16SYS && channels == 2 &&
        (spec.channels == 1 || spec.channels == 2)) {
        // Already at the output rate: copied, or each sample doubled onto both channels.
        const Uint32 frames = len / (2u * spec.channels);
        auto* out = static_cast<Uint8*>(SDL_malloc(frames ? frames * 4u : 1u));
        if (out && spec.channels == 2) {
            SDL_memcpy(out, wav, frames * 4u);
        } else if (out) {
            const auto* in = reinterpret_cast<const Sint16*>(wav);
            auto* o = reinterpret_cast<Sint16*>(out);
            for (Uint32 i = 0; i < frames; ++i) o[2 * i] = o[2 * i + 1] = in[i];
        }
        SDL_FreeWAV(wav);
        return out ? WrapSamples(out, frames * 4u) : nullptr;
    }
    SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, format, Uint8(channels), frequency);
    const int inFrame = int(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    const int outFrame = int(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    Uint8* out = nullptr;
    size_t used = 0, capacity = 0;
    bool ok = stream && inFrame > 0 && outFrame > 0;
    if (ok) {
        // The expected size and a little more for the resampler's tail; grown if ever short.
        const double frames = double(len / Uint32(inFrame)) * double(frequency) / double(spec.freq);
        capacity = size_t(frames + 1024) * size_t(outFrame);
        out = static_cast<Uint8*>(SDL_malloc(capacity));
        ok = out != nullptr;
    }
    constexpr Uint32 kPiece = 64 * 1024;
    for (Uint32 off = 0; ok && off <= len; off += kPiece) {
        if (off < len) {
            ok = SDL_AudioStreamPut(stream, wav + off, int(std::min(kPiece, len - off) / Uint32(inFrame) * Uint32(inFrame))) == 0;
        } else {
            ok = SDL_AudioStreamFlush(stream) == 0;
        }
        while (ok && SDL_AudioStreamAvailable(stream) > 0) {
            const size_t avail = size_t(SDL_AudioStreamAvailable(stream));
            if (used + avail > capacity) {
                capacity = std::max(capacity * 2, used + avail);
                auto* grown = static_cast<Uint8*>(SDL_realloc(out, capacity));
                if (!grown) {
                    ok = false;
                    break;
                }
                out = grown;
            }
            const int got = SDL_AudioStreamGet(stream, out + used, int(avail));
            if (got <= 0) break;
            used += size_t(got);
        }
        if (off == len) break;
    }
    if (stream) SDL_FreeAudioStream(stream);
    SDL_FreeWAV(wav);
    used -= used % size_t(std::max(outFrame, 1));
    if (!ok || used == 0) {
        SDL_free(out);
        return nullptr;
    }
    if (auto* fitted = static_cast<Uint8*>(SDL_realloc(out, used))) out = fitted;
    return WrapSamples(out, Uint32(used));
}

}  // namespace

AudioClip AudioDevice::LoadResolved(const std::string& key, const std::string& filePath) {
    int outFreq = 0, outChannels = 0;
    Uint16 outFormat = 0;
    Mix_QuerySpec(&outFreq, &outFormat, &outChannels);
    Mix_Chunk* chunk = LoadWavStreamed(filePath, outFreq, outFormat, outChannels);
    if (!chunk) {
        if (SDL_RWops* rw = SDL_RWFromFile(filePath.c_str(), "rb")) chunk = Mix_LoadWAV_RW(rw, 1);
        // SDL_mixer keeps its whole conversion buffer: give back what the samples do not use.
        if (chunk && chunk->allocated && chunk->abuf && chunk->alen > 0)
            if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen)) chunk->abuf = static_cast<Uint8*>(fitted);
    }
    if (!chunk) {
        log::Warning(kTag, "cannot load clip " + key + ": " + SDL_GetError());
        clips_.emplace(key, nullptr);
        return {};
    }
    auto data = std::make_shared<AudioClip::Data>();
    data->chunk = chunk;
    data->path = key;
    data->device = generation_;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    double bytesPerSecond = double(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    data->seconds = bytesPerSecond > 0 ? chunk->alen / bytesPerSecond : 0.0;
    std::shared_ptr<const AudioClip::Data> shared = std::move(data);
    clips_.emplace(key, shared);
    return AudioClip(std::move(shared));
}

void AudioDevice::Register(AudioSource* source) {
    sources_.push_back(source);
    source->voice_ = TakeVoice(source);
    ApplyVolume(*source);
}

void AudioDevice::Unregister(AudioSource* source) {
    if (source->voice_ >= 0) ReleaseVoice(source->voice_);
    source->voice_ = -1;
    auto it = std::find(sources_.begin(), sources_.end(), source);
    if (it != sources_.end()) {
        *it = sources_.back();
        sources_.pop_back();
    }
}

int AudioDevice::TakeVoice(AudioSource* source) {
    if (!open_) return -1;
    if (freeVoices_.empty()) {
        // Grow in steps so a burst of new sources does not reallocate SDL_mixer's table each time.
        int have = int(voices_.size());
        int got = Mix_AllocateChannels(std::max(8, have * 2));
        if (got <= have) {
            log::Error(kTag, "cannot add mixer channels; the new source stays silent");
            return -1;
        }
        voices_.resize(size_t(got), nullptr);
        freeVoices_.reserve(size_t(got));
        for (int v = got - 1; v >= have; --v) freeVoices_.push_back(v);
    }
    int voice = freeVoices_.back();
    freeVoices_.pop_back();
    voices_[size_t(voice)] = source;
    return voice;
}

void AudioDevice::ReleaseVoice(int voice) {
    if (!open_ || voice < 0 || voice >= int(voices_.size())) return;
    Mix_HaltChannel(voice);
    voices_[size_t(voice)] = nullptr;
    freeVoices_.push_back(voice);
}

void AudioDevice::ApplyVolume(const AudioSource& source) const {
    if (!open_ || source.voice_ < 0) return;
    float gain = std::clamp(source.volume_ * mixer_.Gain(source.group_), 0.0f, 1.0f);
    Mix_Volume(source.voice_, int(std::lround(gain * MIX_MAX_VOLUME)));
}

void AudioDevice::OnMixerChanged(void* self) {
    auto* device = static_cast<AudioDevice*>(self);
    for (AudioSource* s : device->sources_) device->ApplyVolume(*s);
}

}  // namespace engine
