// The game manager: game-wide settings (mostly copied from the configuration at boot), the play mode,
// the episode records of "game.bin", per-name unlock flags and rewarded-video counters, and the
// game's requests to the publisher services (advert set-up, banner, rating and consent prompts).
// One instance from start-up on; it survives every scene change.
//
// "game.bin" (little-endian, 4 + 25·N bytes):
//   u16 version (1), u16 N, then N records of { u64 low, u64 high, i32 levelID, i32 totalLevel, u8 current }.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Singleton.h"
#include "gameplay/BackgroundColorInfo.h"
#include "services/AdMediation.h"
#include "services/BasicEvent.h"

namespace Base {
class Level;
}
namespace engine::console {
class Console;
}

class GameManager : public engine::SingletonPersistent<GameManager> {
public:
    enum class GameMode : int32_t { QUEST = 0, LEVEL = 1, PROGRESS = 2 };

    // One episode's progress. Two records are the same episode when both digest halves match.
    struct EpisodeHash {
        uint64_t low = 0;   // lower half of the episode's 128-bit digest
        uint64_t high = 0;  // upper half
        int32_t levelID = 0;
        int32_t totalLevel = 0;
        bool isCurrentEpisode = false;

        int32_t LevelIndex() const { return levelID; }
        int32_t TotalLevel() const { return totalLevel; }
        bool IsCurrentEsp() const { return isCurrentEpisode; }
        bool SameEpisode(const EpisodeHash& o) const { return low == o.low && high == o.high; }
        // By high, then low, both unsigned: -1, 0 or 1.
        int CompareTo(const EpisodeHash& o) const;
        bool operator==(const EpisodeHash&) const = default;
    };

    static constexpr const char* SAVED_FILE_NAME = "game.bin";
    static constexpr uint16_t DATA_VERSION = 1;
    static constexpr size_t kHeaderSize = 4;
    static constexpr size_t kRecordSize = 25;
    static constexpr size_t kMaxRecords = 65535;  // the count is 16 bits
    static constexpr int32_t kDefaultTimeComing = 604800;  // 7 days, in seconds
    static constexpr std::string_view kFileErrorTag = "[Exception Catched]";

    // ---- settings (most copied from the configuration at boot)
    GameMode gameMode = GameMode::PROGRESS;
    int attMinLevel = 2;
    int RatingMinLevel = 5;
    int PushNotificationMinLevel = 15;
    bool isShowAds = true;
    float TimeShowingOffer = 20.0f;
    float DelayTimeChain = 1.2f;
    std::string discordLink;
    std::string debugCode;
    int PercentGift = 20;
    int homeCrosspos = 1;
    bool showarrow = true;
    bool isShowEndImage = false;
    bool checkiOS145 = false;

    // ---- set on the scene object
    std::vector<Plumdrop::BackgroundColorInfo> listBackgroundColor;
    engine::Ref<Orvex::BasicEvent> InitPushMessagingEvent;

    // ---- state
    bool hasShowAtt = false;
    bool hasShowRatingGame = false;
    bool hasRegisteredPN = false;
    int currentEpisode = 0;
    int currentLevel = 0;
    int episodeIndexPos = 0;
    int numPlayedEpisode = 0;
    std::vector<EpisodeHash> savedEpisodeHashes;
    // Never built in this game (see GenerateEpisodeList); the episode operations work when it is set.
    std::optional<std::vector<EpisodeHash>> episodeHashList;
    std::vector<std::string> scenesInBuild;
    bool bannerReady = false;
    bool isShowBanner = false;
    bool iSCallSetup = false;
    int32_t TimeComing = kDefaultTimeComing;

    // ---- debug state (the console and its commands are built on these)
    bool isDebugMode = false;
    engine::Ref<engine::console::Console> terminal;
    std::string testEpisodeName;
    float debugScreenRatio = -1.0f;
    int originalScreenWidth = 0;
    int originalScreenHeight = 0;
    float originalScreenRatio = -1.0f;

    void Fields(engine::FieldVisitor& v) override;

    // ---- save data
    // Reads "game.bin" and derives the current episode and level; then listens to the banner events.
    void LoadData();
    void SaveData();
    void ClearSave();
    // Ends the current game, empties "game.bin" and erases every stored value.
    void ResetGame();
    // The bytes of "game.bin" for these records (at most kMaxRecords of them).
    static std::string EncodeSave(const std::vector<EpisodeHash>& records);
    // Appends the records of `bytes` to `out`; false with `error` set when the bytes end early, carry
    // a version this build does not know, go on past the last record or hold a negative level.
    static bool DecodeSave(std::string_view bytes, std::vector<EpisodeHash>& out, std::string& error);

    // ---- episodes
    // Receives the configuration's level list; this game builds no episode list from it.
    void GenerateEpisodeList(const std::vector<std::string>& levels);
    int GetEpisodeID(const EpisodeHash& record) const;
    bool IsPlayedEsp(int pos) const;
    int GetCurrentLevelEsp(int pos) const;
    void PlayLevelIndex(int levelID);
    void OnClearCurrentEsp();
    void UpdateSaveEspAtIndex(const EpisodeHash& record);
    int GetCurrentEpisode() const { return currentEpisode; }
    int GetCurrentLevel() const { return currentLevel; }
    std::string GetCurrentEpisodeName() const { return {}; }

    // ---- per-name stored values
    bool IsUnlock(std::string_view name) const;
    void UnlockEsp(std::string_view name);
    int GetRVNumber(std::string_view name) const;
    int AddMoreRV(std::string_view name);

    // ---- prompts and adverts
    void CheckShowRating();
    bool CanTriggerATT() const;
    bool isShowAtt() const { return false; }
    bool IsOSSupportATT() const { return false; }
    void CheckShowAtt() {}
    // No consent prompt exists here: the callback runs at once.
    void OnShowAtt(const std::function<void()>& callback = nullptr);
    bool isWaitingATT() const { return false; }
    // At most once per run, and only while adverts are wanted and the services exist.
    void SetupAds();
    void CheckSetupAds();
    void OnCheckSetupAds();
    void ShowBanner();
    void HideBanner();
    bool IsBannerReady() const { return bannerReady; }
    void OnBannerLoaded(const std::string& adsID, float value);
    void OnBannerLoadFailed(const std::string& adsID, const std::string& value);
    void RegisterPN();

    // ---- other
    void SetCurrentGame(Base::Level* level);
    Base::Level* GetCurrentGame() const;
    bool HasScene(std::string_view name) const;
    // Values of 0 or less mean "not set": reading gives 7 days and stores it back.
    int32_t TimeCommingSoon();
    void SetTimeCommingSoon(int32_t seconds);

    // ---- debug
    bool IsDebugMode() const { return isDebugMode; }
    void SetDebugCode(std::string code) { debugCode = std::move(code); }
    const std::string& GetDebugCode() const { return debugCode; }
    bool IsAtTestEpisode() const { return !testEpisodeName.empty(); }
    int GetEpisodeIndex() const { return isDebugMode && !testEpisodeName.empty() ? -1 : 0; }
    std::string GetLevelName() const { return {}; }
    // Arms debug mode once per run: adverts off, a "Terminal" console under this object with the
    // debug commands, and the HUD's debug button.
    void EnableDebugMode();
    engine::console::Console* GetTerminal() const;
    // Both reach the active HUD on the foreground layer; nothing when there is none.
    void EnableDebugButton();
    void EnableHUD(bool value);

    // ---- debug commands (arguments as the console parsed them; the console checked their count)
    void GoToEpisode(const std::vector<std::string>& args);
    void ForceNextEpisode();
    void ForcePrevEpisode();
    void WhoAmI();
    void SetResolution(const std::vector<std::string>& args);
    void ResetResolution();
    void HideHUD() { EnableHUD(false); }
    void ShowHUD() { EnableHUD(true); }
    void PrintMoney();
    void AddMoney(const std::vector<std::string>& args);
    // The packaged board the episode commands last loaded (0 before any).
    int DebugBoard() const { return debugBoard_; }

    // Scene name from a build-list path: after the last "/", before the last ".".
    static std::string SceneNameFromPath(std::string_view path);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SubscribeAdEvents();
    void UnsubscribeAdEvents();

    void LoadDebugBoard(int board);
    void ApplyResolution(int width, int height);

    engine::Ref<Base::Level> currentGame;
    int debugBoard_ = 0;
    Orvex::AdMediation::BannerLoadedEvent::Token bannerLoadedToken_ = 0;
    Orvex::AdMediation::BannerFailedEvent::Token bannerFailedToken_ = 0;
};
