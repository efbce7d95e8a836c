/*
 * Keeps the player's episode progress and guards the one-time steps around play, such as the
 * rating prompt, advert setup and push registration. Progress lives in `savedEpisodeHashes`, which
 * LoadData fills from a binary file through DecodeSave and SaveData writes back through
 * EncodeSave; the two must agree on the byte layout. Episode changes go through
 * UpdateSaveEspAtIndex, while `currentEpisode` and `currentLevel` hold the position that
 * PlayLevelIndex marks current. LoadData also subscribes the banner handlers, which OnDestroy
 * releases. Per-name unlocks and counters bypass the file and go to OfflineData.
 */
#include "game/GameManager.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <type_traits>

#include "engine/core/Fields.h"
#include "engine/core/Paths.h"
#include "engine/store/KeyValueStore.h"
#include "framework/Level.h"
#include "services/GameApplication.h"
#include "services/Logger.h"
#include "storage/OfflineData.h"
#include "storage/StoreKeys.h"
#include "ui/UIManager.h"

namespace {

constexpr const char* kRateViewPath = "UI/Views/RateView";

// Little-endian by explicit bytes, so the file is the same on every machine.
template <class T>
char* Put(char* out, T value) {
    using U = std::make_unsigned_t<T>;
    // Shifting an unsigned value keeps negative numbers well defined; a uint16_t of 0x0102 goes
    // out as 02 01, and the returned pointer stands just past the last byte.
    U u = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) *out++ = static_cast<char>((u >> (8 * i)) & 0xFF);
    return out;
}

template <class T>
T Get(std::string_view bytes, size_t at) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // The inner cast matters where char is signed: byte 0xFF would otherwise widen to all ones and
    // overwrite the higher bytes. Bounds are the caller's duty, as nothing here checks `at`.
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<T>(u);
}

}  // namespace

int GameManager::EpisodeHash::CompareTo(const EpisodeHash& o) const {
    if (high != o.high) return high < o.high ? -1 : 1;
    if (low != o.low) return low < o.low ? -1 : 1;
    return 0;
}

// ---------------------------------------------------------------- life

void GameManager::Fields(engine::FieldVisitor& v) {
    v.Field("gameMode", gameMode);
    v.Field("attMinLevel", attMinLevel);
    v.Field("RatingMinLevel", RatingMinLevel);
    v.Field("PushNotificationMinLevel", PushNotificationMinLevel);
    v.Field("isShowAds", isShowAds);
    v.Field("TimeShowingOffer", TimeShowingOffer);
    v.Field("DelayTimeChain", DelayTimeChain);
    v.Field("listBackgroundColor", listBackgroundColor);
    v.Field("InitPushMessagingEvent", InitPushMessagingEvent);
}

void GameManager::Awake() {
    engine::SingletonPersistent<GameManager>::Awake();
    if (Instance() != this) return;  // a second manager removes itself
    hasShowRatingGame = Orvex::OfflineData::GetBool(Orvex::StoreKeys::MANAGER_HAS_SHOW_RATE, false);
    hasShowAtt = Orvex::OfflineData::GetBool(Orvex::StoreKeys::MANAGER_HAS_SHOW_ATT, false);
    savedEpisodeHashes.clear();
    currentGame.Reset();
    isDebugMode = false;

    // Index 0 is the boot scene.
    scenesInBuild.clear();
    const auto& build = GetWorld().BuildList();
    for (size_t i = 1; i < build.size(); ++i) scenesInBuild.push_back(SceneNameFromPath(build[i]));
}

void GameManager::OnDestroy() {
    UnsubscribeAdEvents();
    engine::SingletonPersistent<GameManager>::OnDestroy();
}

// Takes what lies between the last slash and the last dot after it: "Scenes/v1.2/Main.unity" gives
// "Main". Cutting the folder first keeps its dots out of the search.
std::string GameManager::SceneNameFromPath(std::string_view path) {
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

// ---------------------------------------------------------------- save data

std::string GameManager::EncodeSave(const std::vector<EpisodeHash>& records) {
    // The count goes out as 16 bits, so records past kMaxRecords are left off the end. Four header
    // bytes come first, then 8 + 8 + 4 + 4 + 1 = 25 bytes a record: two records fill 4 + 50 = 54
    // bytes.
    const size_t n = std::min(records.size(), kMaxRecords);
    std::string out(kHeaderSize + kRecordSize * n, '\0');
    char* p = Put<uint16_t>(out.data(), DATA_VERSION);
    p = Put<uint16_t>(p, static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const EpisodeHash& r = records[i];
        p = Put<uint64_t>(p, r.low);
        p = Put<uint64_t>(p, r.high);
        p = Put<int32_t>(p, r.levelID);
        p = Put<int32_t>(p, r.totalLevel);
        *p++ = r.isCurrentEpisode ? 1 : 0;
    }
    return out;
}

// Appends to `out` without clearing it. On failure the records decoded before the bad one stay
// there and `error` says why; the caller decides what to keep.
bool GameManager::DecodeSave(std::string_view bytes, std::vector<EpisodeHash>& out, std::string& error) {
    const std::string name(SAVED_FILE_NAME);
    if (bytes.size() < 2) {
        error = name + " ends before its version (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    const uint16_t version = Get<uint16_t>(bytes, 0);
    if (version == 0) return true;  // version 0: no records
    if (version != DATA_VERSION) {
        error = name + " has version " + std::to_string(version) + ", which this build cannot read";
        return false;
    }
    if (bytes.size() < kHeaderSize) {
        error = name + " ends before its record count";
        return false;
    }
    const size_t n = Get<uint16_t>(bytes, 2);
    const size_t expected = kHeaderSize + kRecordSize * n;
    // Surplus bytes fail the file before a single record is read, whereas a short file still
    // yields its whole records before failing in the loop.
    if (bytes.size() > expected) {
        error = name + " holds " + std::to_string(bytes.size() - expected) + " bytes after its " + std::to_string(n) +
                " records";
        return false;
    }
    // Never more than the bytes present can hold, whatever the count says.
    out.reserve(out.size() + std::min(n, (bytes.size() - kHeaderSize) / kRecordSize));
    for (size_t i = 0; i < n; ++i) {
        const size_t at = kHeaderSize + kRecordSize * i;
        if (bytes.size() < at + kRecordSize) {
            error = name + " ends early: " + std::to_string(i) + " of " + std::to_string(n) + " records read";
            return false;
        }
        // These offsets repeat the write order in EncodeSave: 0, 8, 16, 20 and 24. A field added
        // there must be added here, with a new record size and DATA_VERSION.
        EpisodeHash r;
        r.low = Get<uint64_t>(bytes, at);
        r.high = Get<uint64_t>(bytes, at + 8);
        r.levelID = Get<int32_t>(bytes, at + 16);
        r.totalLevel = Get<int32_t>(bytes, at + 20);
        r.isCurrentEpisode = bytes[at + 24] != 0;
        if (r.levelID < 0 || r.totalLevel < 0) {
            error = name + " record " + std::to_string(i) + " has level " + std::to_string(r.levelID) + " of " +
                    std::to_string(r.totalLevel) + "; " + std::to_string(i) + " of " + std::to_string(n) +
                    " records read";
            return false;
        }
        out.push_back(r);
    }
    return true;
}

// A missing file is no error: `ok` stays true, the list is empty and episode and level become 0.
void GameManager::LoadData() {
    savedEpisodeHashes.clear();
    const std::string path = engine::paths::InDataDir(SAVED_FILE_NAME);
    std::error_code ec;
    bool ok = true;
    std::string error;
    if (std::filesystem::exists(path, ec)) {
        const auto size = std::filesystem::file_size(path, ec);
        std::optional<std::string> bytes;
        if (!ec && size > kHeaderSize + kRecordSize * kMaxRecords) {
            ok = false;
            error = std::string(SAVED_FILE_NAME) + " is " + std::to_string(size) +
                    " bytes, more than any count of records can fill; not read";
        } else if (!(bytes = engine::paths::ReadFile(path))) {
            ok = false;
            error = std::string("cannot read ") + SAVED_FILE_NAME;
        } else {
            ok = DecodeSave(*bytes, savedEpisodeHashes, error);
        }
    }
    if (ok) {
        currentEpisode = 0;
        currentLevel = 0;
        // There is no early exit, so if several records are marked current the last one wins;
        // OnClearCurrentEsp and PlayLevelIndex keep the marks down to one.
        for (const EpisodeHash& r : savedEpisodeHashes) {
            if (!r.isCurrentEpisode) continue;
            currentEpisode = GetEpisodeID(r);
            currentLevel = r.levelID;
        }
    } else {
        // The records read so far stay; the current episode and level are left as they were.
        Orvex::Logger::Error(error, kFileErrorTag, this);
    }
    SubscribeAdEvents();
}

void GameManager::SaveData() {
    if (savedEpisodeHashes.size() > kMaxRecords)
        Orvex::Logger::Error(std::string(SAVED_FILE_NAME) + " holds at most 65535 records; " +
                                 std::to_string(savedEpisodeHashes.size() - kMaxRecords) + " left out",
                             kFileErrorTag, this);
    // Whole buffer, then an atomic rename: a crash leaves the old file or the new one, never half.
    if (!engine::paths::WriteFileAtomic(engine::paths::InDataDir(SAVED_FILE_NAME), EncodeSave(savedEpisodeHashes)))
        Orvex::Logger::Error(std::string("cannot write ") + SAVED_FILE_NAME, kFileErrorTag, this);
}

void GameManager::ClearSave() {
    savedEpisodeHashes.clear();
    SaveData();
}

void GameManager::ResetGame() {
    testEpisodeName.clear();
    // The running level is ended before the fields are reset, so anything its win changes in them
    // is overwritten below.
    if (currentGame) currentGame->SetWin();
    episodeIndexPos = -1;
    currentEpisode = 0;
    currentLevel = 0;
    savedEpisodeHashes.clear();
    SaveData();
    // Last, so whatever ending the game stored is erased too.
    engine::KeyValueStore::Default().DeleteAll();
}

// ---------------------------------------------------------------- episodes

void GameManager::GenerateEpisodeList(const std::vector<std::string>& /*levels*/) {
    // The episodes of this game are not digests of names: the list stays absent.
}

// 0 stands for no list and no match as well as for the first episode, so a caller cannot tell
// these apart by the result.
int GameManager::GetEpisodeID(const EpisodeHash& record) const {
    if (!episodeHashList) return 0;
    const auto& list = *episodeHashList;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].SameEpisode(record)) return int(i);
    return 0;
}

bool GameManager::IsPlayedEsp(int pos) const {
    if (!episodeHashList || pos < 0 || size_t(pos) >= episodeHashList->size()) return false;
    const EpisodeHash& e = (*episodeHashList)[size_t(pos)];
    for (const EpisodeHash& r : savedEpisodeHashes)
        if (r.SameEpisode(e)) return true;
    return false;
}

// Returns 0 for a bad position, a missing list or an unplayed episode; IsPlayedEsp tells the last
// case from a saved level 0.
int GameManager::GetCurrentLevelEsp(int pos) const {
    if (!episodeHashList || pos < 0 || size_t(pos) >= episodeHashList->size()) return 0;
    const EpisodeHash& e = (*episodeHashList)[size_t(pos)];
    for (const EpisodeHash& r : savedEpisodeHashes)
        if (r.SameEpisode(e)) return r.levelID;
    return 0;
}

// Replaces the first record of the same episode, or adds one. The new record goes to the end, so
// the list runs from least to most recently updated.
void GameManager::UpdateSaveEspAtIndex(const EpisodeHash& record) {
    for (auto it = savedEpisodeHashes.begin(); it != savedEpisodeHashes.end(); ++it)
        if (it->SameEpisode(record)) {
            savedEpisodeHashes.erase(it);
            break;
        }
    savedEpisodeHashes.push_back(record);
}

void GameManager::OnClearCurrentEsp() {
    if (episodeHashList)
        for (EpisodeHash& e : *episodeHashList) e.isCurrentEpisode = false;
    // Each update moves its record to the end; going through a copy in order keeps the order.
    const std::vector<EpisodeHash> saved = savedEpisodeHashes;
    // Walking savedEpisodeHashes itself would break, because each update erases from it and
    // appends to it.
    for (EpisodeHash r : saved) {
        r.isCurrentEpisode = false;
        UpdateSaveEspAtIndex(r);
    }
    SaveData();
}

void GameManager::PlayLevelIndex(int levelID) {
    if (!episodeHashList) return;
    const int count = int(episodeHashList->size());
    // An index outside the list falls back to 1, not 0: with 5 episodes, -1 and 7 become 1, while
    // 0 stays 0. With a single episode the fallback is itself out of range and stops below.
    const int episode = currentEpisode < 0 || currentEpisode >= count ? 1 : currentEpisode;
    if (episode >= count) {
        // Falling back to episode 1 needs two episodes; with fewer there is nothing to play.
        Orvex::Logger::Error("PlayLevelIndex: the episode list has " + std::to_string(count) +
                                 " episodes, no current episode to mark",
                             "[GameManager]", this);
        return;
    }
    currentEpisode = episode;
    // Old marks are cleared before the new one is set; the other way round the clearing would
    // erase it too. `e` refers into the list, so both the list and the saved copy get the new
    // level.
    OnClearCurrentEsp();
    EpisodeHash& e = (*episodeHashList)[size_t(currentEpisode)];
    e.levelID = levelID;
    e.isCurrentEpisode = true;
    UpdateSaveEspAtIndex(e);
    SaveData();
    currentLevel = levelID;
}

// ---------------------------------------------------------------- per-name values

bool GameManager::IsUnlock(std::string_view name) const {
    return Orvex::OfflineData::GetBool(Orvex::StoreKeys::UnlockEpisodeKey(name), false);
}

void GameManager::UnlockEsp(std::string_view name) {
    Orvex::OfflineData::SetBool(Orvex::StoreKeys::UnlockEpisodeKey(name), true);
}

int GameManager::GetRVNumber(std::string_view name) const {
    return Orvex::OfflineData::GetInt(Orvex::StoreKeys::RVNumberKey(name), 0);
}

int GameManager::AddMoreRV(std::string_view name) {
    const int n = GetRVNumber(name) + 1;
    Orvex::OfflineData::SetInt(Orvex::StoreKeys::RVNumberKey(name), n);
    return n;
}

// ---------------------------------------------------------------- prompts and adverts

void GameManager::CheckShowRating() {
    if (hasShowRatingGame) return;
    // Marked and stored before the view is pushed, so the prompt counts as shown even if play ends
    // while it is open.
    hasShowRatingGame = true;
    Orvex::OfflineData::SetBool(Orvex::StoreKeys::MANAGER_HAS_SHOW_RATE, true);
    if (UIManager* ui = UIManager::Instance()) ui->PushView(kRateViewPath, UILayer::OVERLAY, nullptr);
}

bool GameManager::CanTriggerATT() const {
    if (hasShowAtt) return false;
    auto* services = Orvex::GameApplication::Instance();
    return services &&
           services->GetAuthorizationTrackingStatus() == Orvex::AuthorizationTrackingStatus::NOT_DETERMINED;
}

void GameManager::OnShowAtt(const std::function<void()>& callback) {
    if (callback) callback();
}

void GameManager::SetupAds() {
    if (iSCallSetup || !isShowAds) return;
    auto* services = Orvex::GameApplication::Instance();
    if (!services) return;  // a later request may still succeed
    iSCallSetup = true;
    services->SetupAds();
}

void GameManager::CheckSetupAds() {
    // The comparison is strict: with attMinLevel 3, level 3 does nothing and level 4 requests the
    // setup. Levels of other episodes do not request it here.
    if (currentLevel > attMinLevel && currentEpisode == 0) SetupAds();
}

void GameManager::OnCheckSetupAds() {
    if (isShowAds) SetupAds();
}

void GameManager::ShowBanner() {
    // `isShowBanner` stays false while mediation is not initialized, so a later call can still
    // show the banner.
    if (isShowBanner || !Orvex::AdMediation::IsInitialized()) return;
    isShowBanner = true;
    Orvex::AdMediation::ShowBanner();
}

void GameManager::HideBanner() {
    if (!isShowBanner) return;
    isShowBanner = false;
    Orvex::AdMediation::HideBanner();
}

void GameManager::OnBannerLoaded(const std::string& /*adsID*/, float /*value*/) { bannerReady = true; }

void GameManager::OnBannerLoadFailed(const std::string& /*adsID*/, const std::string& /*value*/) {
    bannerReady = false;
}

void GameManager::SubscribeAdEvents() {
    UnsubscribeAdEvents();  // a second LoadData must not double the handlers
    // The handlers capture `this`, so the tokens must be given back before the manager dies;
    // OnDestroy does that.
    bannerLoadedToken_ = Orvex::AdMediation::OnBannerLoaded().Subscribe(
        [this](const std::string& id, float value) { OnBannerLoaded(id, value); });
    bannerFailedToken_ = Orvex::AdMediation::OnBannerLoadFailed().Subscribe(
        [this](const std::string& id, const std::string& value) { OnBannerLoadFailed(id, value); });
}

void GameManager::UnsubscribeAdEvents() {
    Orvex::AdMediation::OnBannerLoaded().Unsubscribe(bannerLoadedToken_);
    Orvex::AdMediation::OnBannerLoadFailed().Unsubscribe(bannerFailedToken_);
    bannerLoadedToken_ = 0;
    bannerFailedToken_ = 0;
}

void GameManager::RegisterPN() {
    // Position and played count are added: with a minimum of 10, 4 + 5 = 9 returns and 5 + 5 = 10
    // goes on. The flag then blocks a second registration.
    if (hasRegisteredPN || episodeIndexPos + numPlayedEpisode < PushNotificationMinLevel) return;
    hasRegisteredPN = true;
    if (InitPushMessagingEvent) InitPushMessagingEvent->Raise();
}

// ---------------------------------------------------------------- other

void GameManager::SetCurrentGame(Base::Level* level) { currentGame = level; }

Base::Level* GameManager::GetCurrentGame() const { return currentGame.Get(); }

bool GameManager::HasScene(std::string_view name) const {
    // Compares bare, case-sensitive names as cut by SceneNameFromPath; the boot scene's own entry
    // is not among them, because Awake leaves it out.
    for (const auto& s : scenesInBuild)
        if (s == name) return true;
    return false;
}

int32_t GameManager::TimeCommingSoon() {
    // Zero or less counts as unset: the default is stored as well as returned, so later calls read
    // the same value.
    if (TimeComing <= 0) TimeComing = kDefaultTimeComing;
    return TimeComing;
}

void GameManager::SetTimeCommingSoon(int32_t seconds) { TimeComing = seconds > 0 ? seconds : kDefaultTimeComing; }
