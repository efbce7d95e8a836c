/*
 * Plays sounds by identifier and sets the mixer's channel levels. Play takes the music player or
 * an idle pooled source, gives it the clip, starts it and records the identifier. Volumes travel
 * separately: setting holds the player's choices, and the enable and volume methods turn them into
 * decibels through SetLevel. Awake must come first, because it sizes the arrays indexed by
 * identifier; Start then restores the stored settings and applies them, and a pause writes them
 * back.
 */
#include "audio/SoundSystem.h"

#include <nlohmann/json.hpp>

#include "audio/AudioOutput.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "services/Logger.h"
#include "services/OrvexSDK.h"
#include "storage/OfflineData.h"

namespace {
constexpr const char* kTag = "[SoundSystem]";
}

void SoundSystem::Fields(engine::FieldVisitor& v) {
    v.Field("MusicPlayer", MusicPlayer);
    v.Field("SFXPlayerPreb", SFXPlayerPreb);
    v.Field("AmbPlayerPreb", AmbPlayerPreb);
    v.Field("clips", clipPaths);
    v.Field("clipManifest", clipManifest);
    v.Field("setting", setting);
}

engine::AudioMixer& SoundSystem::Mixer() { return audio::ProcessAudioDevice().Mixer(); }

void SoundSystem::Awake() {
    engine::SingletonMonoBehavior<SoundSystem>::Awake();
    // The base class has to run first, as this test relies on its choice of instance. A duplicate
    // stops here with no clips listed, so its Play refuses every identifier.
    if (Instance() != this) return;
    isInstance_ = true;
    isDestroy = false;
    audio::EnsureAudioDeviceOpen();
    LoadClips();
}

void SoundSystem::LoadClips() {
    // Paths set in the designer win; the manifest is read only when there are none.
    std::vector<std::string> files = clipPaths;
    if (files.empty() && !clipManifest.empty()) {
        auto text = engine::paths::ReadAssetText(clipManifest);
        // A missing file gives a null value and malformed text a discarded one. Neither is an
        // array, so both end in the error below.
        nlohmann::json manifest =
            text ? nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false) : nlohmann::json();
        if (!manifest.is_array()) {
            Orvex::Logger::Error("clip manifest " + clipManifest + " is missing or not a JSON array; no clips", kTag,
                                 this);
        } else {
            for (const auto& e : manifest) {
                // find on an entry that is not an object returns end, so such an entry is skipped
                // like one with a missing key.
                auto id = e.find("id");
                auto file = e.find("file");
                if (id == e.end() || file == e.end() || !id->is_number_integer() || !file->is_string()) continue;
                int i = id->get<int>();
                // Identifiers are small indexes; a wild one would only waste memory.
                if (i < 0 || i > 4096) continue;
                // Entries may come in any order and leave gaps: identifier 5 arriving first makes
                // six slots, with 0 to 4 empty. If an identifier repeats, the later entry wins.
                if (size_t(i) >= files.size()) files.resize(size_t(i) + 1);
                files[size_t(i)] = file->get<std::string>();
            }
        }
    }
    // Decoded when first played: a start-up needs one or two of them, and every clip costs memory.
    clipFiles_ = std::move(files);
    // These arrays are sized together with clipFiles_, so a range check against clips covers them
    // all.
    clips.assign(clipFiles_.size(), engine::AudioClip());
    playedCounts_.assign(clipFiles_.size(), 0);
    clipTried_.assign(clipFiles_.size(), false);
}

const engine::AudioClip& SoundSystem::Clip(int id) {
    // Static, so the reference returned for a bad identifier stays valid after the call.
    static const engine::AudioClip kNone;
    if (id < 0 || size_t(id) >= clips.size()) return kNone;
    const size_t i = size_t(id);
    // A clip that fails to load stays empty (the device logs it once); its identifier plays nothing.
    if (!clipTried_[i] && !clipFiles_[i].empty()) clips[i] = audio::ProcessAudioDevice().LoadClip(clipFiles_[i]);
    // Set whatever the outcome, so a failed load is not repeated at every play.
    clipTried_[i] = true;
    return clips[i];
}

void SoundSystem::Start() {
    // With no stored entry, the values already in setting stay; an unreadable entry resets them to
    // the defaults.
    if (Orvex::OfflineData::ContainsKey(AUDIO_SETTING)) {
        std::string text = Orvex::OfflineData::GetString(AUDIO_SETTING);
        if (auto parsed = AudioSetting::FromJson(text)) {
            setting = *parsed;
        } else {
            Orvex::Logger::Warning("stored AUDIO_SETTING is not a JSON object; default settings used", kTag, this);
            setting = AudioSetting();
        }
    }
    CheckMasterVolume();
    // Passing each flag back to its own setter changes no setting; it is done to push the matching
    // level to the mixer.
    OnEnableMusic(setting.musicEnabled);
    OnEnableSFX(setting.sfxEnabled);
}

// The volume and enable methods change only memory and the mixer; this is where the settings are
// stored. On return, another program may have started or stopped playing, so the master level is
// checked again.
void SoundSystem::OnApplicationPause(bool paused) {
    if (paused)
        Orvex::OfflineData::SetString(AUDIO_SETTING, setting.ToJson());
    else
        CheckMasterVolume();
}

void SoundSystem::OnDestroy() {
    // A duplicate dropped at creation is not the sound system going away.
    if (isInstance_) isDestroy = true;
    engine::SingletonMonoBehavior<SoundSystem>::OnDestroy();
}

AudioPlayer* SoundSystem::Play(SoundType type, int id, bool loop) {
    // Tested before a source is taken, so a bad identifier cannot make a pool grow.
    if (id < 0 || size_t(id) >= clips.size()) return nullptr;
    AudioPlayer* source = nullptr;
    switch (type) {
        case SoundType::MUSIC: source = MusicPlayer.Get(); break;
        case SoundType::AMBIENCE: source = GetAmbAudioSource(); break;
        default: source = GetSFXAudioSource(); break;
    }
    if (!source) return nullptr;
    source->SetLoop(loop);
    source->SetClip(Clip(id));
    source->Play();
    // The record is a ring of 64 slots: the 65th play lands in slot 0, over the oldest one.
    played_[playedTotal_ % kPlayedRecordSize] = id;
    ++playedTotal_;
    if (size_t(id) < playedCounts_.size()) ++playedCounts_[size_t(id)];
    return source;
}

std::vector<int> SoundSystem::RecentlyPlayed() const {
    std::vector<int> out;
    const uint64_t n = playedTotal_ < kPlayedRecordSize ? playedTotal_ : kPlayedRecordSize;
    out.reserve(size_t(n));
    // After 70 plays n is 64 and i runs from 6 to 69, reading slots 6 to 63 and then 0 to 5, which
    // is oldest first.
    for (uint64_t i = playedTotal_ - n; i < playedTotal_; ++i) out.push_back(played_[i % kPlayedRecordSize]);
    return out;
}

int SoundSystem::PlayedCount(int id) const {
    return id >= 0 && size_t(id) < playedCounts_.size() ? playedCounts_[size_t(id)] : 0;
}

AudioPlayer* SoundSystem::PlayRandomSFX(int from, int to) {
    // Range's upper bound is exclusive; the caller's is included.
    return PlaySFX(engine::Random::Global().Range(from, to + 1));
}

// A clip passed directly has no identifier, so this play does not enter the record or the counts.
AudioPlayer* SoundSystem::PlayBGM(const engine::AudioClip& clip) {
    AudioPlayer* source = MusicPlayer.Get();
    if (!source) return nullptr;
    source->SetLoop(true);
    source->SetClip(clip);
    source->Play();
    return source;
}

int SoundSystem::MergeBlockSoundID(int pos) {
    // Position 1 gives 25 and position 8 gives 32, so the eight merge sounds must keep consecutive
    // identifiers.
    return (pos >= 1 && pos <= 8) ? pos + 24 : int(ExSoundIDs::SFX_COLLECT_ITEM_1);
}

AudioPlayer* SoundSystem::PlayMergeBlock(int pos) { return Play(SoundType::SFX, MergeBlockSoundID(pos), false); }

// Linear in decibels: 0 gives -80, 0.5 gives -40 and 1 gives 0. The input is not clamped here.
float SoundSystem::processMixerValue(float value) { return value * 80.0f - 80.0f; }

void SoundSystem::SetLevel(const char* parameter, float value) { Mixer().SetFloat(parameter, processMixerValue(value)); }

void SoundSystem::OnEnableMusic(bool enable) {
    setting.musicEnabled = enable;
    // Disabling sends the channel to -80 dB but keeps the stored volume, so enabling it again
    // brings the old level back.
    SetLevel(MUSIC_VOLUME, enable ? setting.musicVolume : 0.0f);
}

void SoundSystem::OnEnableSFX(bool enable) {
    setting.sfxEnabled = enable;
    SetLevel(SFX_VOLUME, enable ? setting.sfxVolume : 0.0f);
}

void SoundSystem::OnEnableAmb(bool enable) {
    setting.ambEnabled = enable;
    SetLevel(AMB_VOLUME, enable ? setting.ambVolume : 0.0f);
}

void SoundSystem::OnSoundStatusChanged(SoundType type, bool enable) {
    switch (type) {
        case SoundType::MUSIC: OnEnableMusic(enable); break;
        case SoundType::AMBIENCE: OnEnableAmb(enable); break;
        default: OnEnableSFX(enable); break;
    }
}

void SoundSystem::OnVolumeChanged(SoundType type, float volume) {
    switch (type) {
        case SoundType::MUSIC: OnMusicVolumeChange(volume, true); break;
        case SoundType::AMBIENCE: OnAmbVolumeChange(volume, true); break;
        default: OnSFXVolumeChange(volume, true); break;
    }
}

// Storing and applying are separate. A change made while music is off is remembered without being
// heard, and one made with settingChange false moves the mixer but leaves the player's choice
// alone.
void SoundSystem::OnMusicVolumeChange(float value, bool settingChange) {
    if (settingChange) setting.musicVolume = value;
    if (setting.musicEnabled) SetLevel(MUSIC_VOLUME, value);
}

void SoundSystem::OnSFXVolumeChange(float value, bool settingChange) {
    if (settingChange) setting.sfxVolume = value;
    if (setting.sfxEnabled) SetLevel(SFX_VOLUME, value);
}

void SoundSystem::OnAmbVolumeChange(float value, bool settingChange) {
    if (settingChange) setting.ambVolume = value;
    if (setting.ambEnabled) SetLevel(AMB_VOLUME, value);
}

// percent is a factor on the stored volume: 0.8 of 0.5 gives 0.4, or -48 dB. When the result is
// stored, repeated calls compound; otherwise each call starts again from the same stored value.
void SoundSystem::OnVolumeChangeByPercent(SoundType type, float percent, bool forceSettingChange) {
    switch (type) {
        case SoundType::MUSIC: OnMusicVolumeChange(setting.musicVolume * percent, forceSettingChange); break;
        case SoundType::AMBIENCE: OnAmbVolumeChange(setting.ambVolume * percent, forceSettingChange); break;
        default: OnSFXVolumeChange(setting.sfxVolume * percent, forceSettingChange); break;
    }
}

// Nothing is stored, so calling this twice lowers the level no further, and a factor of 1 is
// enough to undo it.
void SoundSystem::ReduceLoopTypeVolume() {
    OnVolumeChangeByPercent(SoundType::AMBIENCE, 0.8f, false);
    OnVolumeChangeByPercent(SoundType::MUSIC, 0.8f, false);
}

void SoundSystem::ResumeLoopTypeVolume() {
    OnVolumeChangeByPercent(SoundType::AMBIENCE, 1.0f, false);
    OnVolumeChangeByPercent(SoundType::MUSIC, 1.0f, false);
}

void SoundSystem::LowerBGMVolume() { OnMusicVolumeChange(0.75f, false); }

void SoundSystem::ResumeBGMVolume() { OnMusicVolumeChange(1.0f, false); }

void SoundSystem::OnMasterVolumeChange(float value) { SetLevel(MASTER_VOLUME, value); }

void SoundSystem::CheckMasterVolume() {
    // Only the master level changes, so the channel levels and the player's settings survive the
    // silence.
    OnMasterVolumeChange(Orvex::SDK::OrvexSDK::IsOtherAudioSourcesPlaying() ? 0.0f : 1.0f);
}

AudioPlayer* SoundSystem::GetSFXAudioSource() { return TakeFromPool(sfxPool, SFXPlayerPreb, "SFXPlayerPreb", false); }

AudioPlayer* SoundSystem::GetAmbAudioSource() { return TakeFromPool(ambPool, AmbPlayerPreb, "AmbPlayerPreb", true); }

// A source counts as taken only while it is playing. The caller has to start it before asking
// again, or the same one may be handed out twice.
AudioPlayer* SoundSystem::TakeFromPool(std::vector<engine::Ref<AudioPlayer>>& pool, const engine::TemplateRef& preb,
                                       const char* prebName, bool keepWorldPose) {
    for (auto& entry : pool) {
        AudioPlayer* s = entry.Get();
        if (!s || s->IsPlaying()) continue;
        // The last user may have moved the source to another node, so it is brought back before
        // reuse.
        ReturnAudioSource(s->GetNode());
        return s;
    }
    // Every pooled source is busy (or gone): the pool grows by one and never shrinks.
    engine::Node* node = preb.asset ? GetWorld().Instantiate(preb.asset.get()) : nullptr;
    AudioPlayer* s = node ? node->GetComponentInChildren<AudioPlayer>(true) : nullptr;
    // Reached when the template has no asset or its node holds no AudioPlayer; in the latter case
    // the new node is destroyed rather than left in the scene.
    if (!s) {
        if (node) GetWorld().Destroy(node);
        Orvex::Logger::Error(std::string(prebName) + " had issue", kTag, this);
        return nullptr;
    }
    node->SetParent(GetNode(), keepWorldPose);
    // A new effect source sits at this node's origin, while a new ambience source keeps its world
    // pose.
    if (!keepWorldPose) {
        node->SetLocalPosition({});
        node->SetLocalRotation({});
    }
    pool.emplace_back(s);
    return s;
}

// Reattaches the source and clears its position and rotation without stopping its sound. A null or
// dead node is ignored.
void SoundSystem::ReturnAudioSource(engine::Node* sourceNode) {
    if (!sourceNode || !sourceNode->IsAlive()) return;
    sourceNode->SetParent(GetNode(), false);
    sourceNode->SetLocalPosition({});
    sourceNode->SetLocalRotation({});
}
