// The game's audio manager, one per scene: plays sounds by identifier on the music, effect and ambience
// channels, drives the mixer's channel levels and keeps the player's settings in the key-value store.
//
//   if (auto* s = SoundSystem::Instance()) s->PlaySFX(ExSoundIDs::SFX_SHOOT);
//   if (auto* s = SoundSystem::Instance()) s->PlayMergeBlock(value % 8 + 1);
//
// The scene hosts it by instantiating the template "Audio/SoundSystem".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioPlayer.h"
#include "audio/AudioSetting.h"
#include "audio/ExSoundIDs.h"
#include "audio/SoundIDs.h"
#include "audio/SoundType.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Fields.h"
#include "engine/core/Singleton.h"

class SoundSystem : public engine::SingletonMonoBehavior<SoundSystem> {
public:
    static constexpr const char* MASTER_VOLUME = "MasterVolume";
    static constexpr const char* MUSIC_VOLUME = "MusicVolume";
    static constexpr const char* SFX_VOLUME = "SFXVolume";
    static constexpr const char* AMB_VOLUME = "AmbienceVolume";
    static constexpr float MIN_MIXER_VALUE = -80.0f;
    static constexpr const char* AUDIO_SETTING = "AUDIO_SETTING";

    // Designer fields.
    engine::Ref<AudioPlayer> MusicPlayer;
    engine::TemplateRef SFXPlayerPreb;
    engine::TemplateRef AmbPlayerPreb;
    // Clip paths by identifier; when empty, read from clipManifest (entries "id" and "file").
    std::vector<std::string> clipPaths;
    std::string clipManifest = "Sounds/clips.json";
    AudioSetting setting;

    // Runtime state. A clip is decoded on its first play (or Clip call); until then its slot is empty.
    std::vector<engine::AudioClip> clips;
    std::vector<engine::Ref<AudioPlayer>> sfxPool;
    std::vector<engine::Ref<AudioPlayer>> ambPool;

    void Fields(engine::FieldVisitor& v) override;

    static bool IsDestroy() { return isDestroy; }
    // The mixer whose named levels this system writes (the process device's).
    engine::AudioMixer& Mixer();

    // The clip of an identifier, decoded now if it has not been; empty when out of range or unreadable.
    const engine::AudioClip& Clip(int id);

    AudioPlayer* Play(SoundType type, int id, bool loop);
    AudioPlayer* PlaySFX(int id) { return Play(SoundType::SFX, id, false); }
    AudioPlayer* PlaySFX(ExSoundIDs id) { return PlaySFX(int(id)); }
    AudioPlayer* PlaySFX(SoundIDs id) { return PlaySFX(int(id)); }
    // Uniform over from..to, both included.
    AudioPlayer* PlayRandomSFX(int from, int to);
    AudioPlayer* PlayRandomSFX(ExSoundIDs from, ExSoundIDs to) { return PlayRandomSFX(int(from), int(to)); }
    AudioPlayer* PlayBGM(int id) { return Play(SoundType::MUSIC, id, true); }
    AudioPlayer* PlayBGM(ExSoundIDs id) { return PlayBGM(int(id)); }
    AudioPlayer* PlayBGM(const engine::AudioClip& clip);
    AudioPlayer* PlayAmbience(int id) { return Play(SoundType::AMBIENCE, id, true); }
    AudioPlayer* PlayAmbience(int id, bool loop) { return Play(SoundType::AMBIENCE, id, loop); }
    AudioPlayer* PlayAmbience(ExSoundIDs id) { return PlayAmbience(int(id)); }
    AudioPlayer* PlayAmbience(ExSoundIDs id, bool loop) { return PlayAmbience(int(id), loop); }
    // pos 1..8 plays SFX_CUBE_pos, anything else SFX_COLLECT_ITEM_1.
    AudioPlayer* PlayMergeBlock(int pos);
    static int MergeBlockSoundID(int pos);

    bool IsMusicEnable() const { return setting.musicEnabled; }
    bool IsSFXEnable() const { return setting.sfxEnabled; }
    bool IsAmbEnable() const { return setting.ambEnabled; }

    void OnEnableMusic(bool enable);
    void OnEnableSFX(bool enable);
    void OnEnableAmb(bool enable);
    void OnSoundStatusChanged(SoundType type, bool enable);
    void OnVolumeChanged(SoundType type, float volume);
    void OnMusicVolumeChange(float value, bool settingChange);
    void OnSFXVolumeChange(float value, bool settingChange);
    void OnAmbVolumeChange(float value, bool settingChange);
    void OnVolumeChangeByPercent(SoundType type, float percent, bool forceSettingChange);
    void ReduceLoopTypeVolume();
    void ResumeLoopTypeVolume();
    void LowerBGMVolume();
    void ResumeBGMVolume();
    void OnMasterVolumeChange(float value);
    void CheckMasterVolume();

    AudioPlayer* GetSFXAudioSource();
    AudioPlayer* GetAmbAudioSource();
    void ReturnAudioSource(engine::Node* sourceNode);

    // Level 0..1 to decibels: v × 80 − 80.
    static float processMixerValue(float value);

    // Which sounds played (a source was given its clip and started), oldest first: the last
    // kPlayedRecordSize identifiers, and how often each identifier played since creation. Always
    // kept; costs a store per play.
    static constexpr size_t kPlayedRecordSize = 64;
    std::vector<int> RecentlyPlayed() const;
    int PlayedCount(int id) const;
    uint64_t TotalPlayed() const { return playedTotal_; }

protected:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    AudioPlayer* TakeFromPool(std::vector<engine::Ref<AudioPlayer>>& pool, const engine::TemplateRef& preb,
                              const char* prebName, bool keepWorldPose);
    void SetLevel(const char* parameter, float value);
    void LoadClips();

    std::vector<std::string> clipFiles_;  // by identifier, "" for none
    std::vector<bool> clipTried_;
    std::array<int, kPlayedRecordSize> played_{};
    std::vector<int> playedCounts_;
    uint64_t playedTotal_ = 0;
    static inline bool isDestroy = false;
    // Set in Awake when this became the instance (references to it read empty once destroyed).
    bool isInstance_ = false;
};
