/*
 * Chooses a configuration in stages and hands it to the caller's callback. StartLoadingConfig asks
 * the API for an address: a new one goes to LoadOnlineConfig, while a known one, a missing one or
 * a failed request goes to LoadOfflineConfig, which falls back on LoadStreamingAssetConfig. The
 * stages share save.bin and the stored CONFIG_URL, which is set only after the download from that
 * address has been saved. The callback can run more than once, because a record it throws on is
 * followed by the next fallback.
 */
#include "boot/RemoteConfig.h"

#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/web/Codec.h"
#include "services/BuildInfo.h"
#include "services/DeviceInfo.h"
#include "services/GameApplication.h"
#include "services/Logger.h"
#include "services/Utils.h"
#include "storage/OfflineData.h"
#include "storage/StoreKeys.h"

namespace Orvex::SDK {

// The JSON library finds this by argument-dependent lookup, so it has to stay in the namespace of
// RemoteConfigRequestInfo and outside the unnamed one.
void to_json(nlohmann::json& j, const RemoteConfigRequestInfo& r) {
    j = nlohmann::json{{"bundleId", r.bundleId}, {"orvexUid", r.orvexUid}, {"platform", r.platform},
                       {"buildNumber", r.buildNumber}};
}

namespace {

constexpr std::string_view kOrvexTag = "[Orvex]";
constexpr std::string_view kTag = "[RemoteConfig]";
constexpr std::string_view kProxyTag = "[ProxyRetry-RemoteConfig]";

// A request in flight is ended when the routine waiting on it goes away.
struct RequestHold {
    // Held in one place only; copying is disabled so that a second holder cannot abort a request
    // still in use.
    engine::WebRequestPtr req;
    RequestHold() = default;
    RequestHold(const RequestHold&) = delete;
    RequestHold& operator=(const RequestHold&) = delete;
    ~RequestHold() { Release(); }
    void Release() {
        // Only a request that was sent and has not finished is aborted. Clearing the pointer
        // afterwards makes a repeated Release, such as the destructor's, do nothing.
        if (req && req->IsSent() && !req->IsDone()) req->Abort();
        req.reset();
    }
};

bool Failed(const engine::WebRequest& r) { return r.IsConnectionError() || r.IsProtocolError(); }

// Hands the record to the caller; a callback that throws counts as a failed load.
bool Deliver(const RemoteConfig::ConfigCallback& callback, const GameConfig& config, std::string& error) {
    // No callback counts as delivered, so a caller that passes none does not trigger the
    // fallbacks.
    if (!callback) return true;
    try {
        callback(config);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "the configuration callback failed";
    }
    return false;
}

// Gives 0 for text that is not a whole number in the range of int. "121" gives 121; "12a" stops
// after two of three characters and gives 0; "-5" gives 0; a number too large for long throws and
// also ends at 0.
int BuildNumberOf(const std::string& text) {
    try {
        size_t used = 0;
        const long n = std::stol(text, &used);
        if (used == text.size() && n >= 0 && n <= 0x7fffffff) return int(n);
    } catch (const std::exception&) {
    }
    return 0;
}

std::string ServicesToken() {
    const GameApplication* app = GameApplication::Instance();
    return app ? app->ServicesToken() : std::string();
}

std::string ApplicationId() {
    const GameApplication* app = GameApplication::Instance();
    return app ? app->RequestApplicationId() : std::string(kApplicationId);
}

}  // namespace

// Clears only what is held in memory; save.bin and the stored address remain for the next load.
void RemoteConfig::Reset() {
    isOnlineConfigLoaded = false;
    isRequestingConfig = false;
    apiBase_.clear();
}

std::string RemoteConfig::ProxyUrl() const { return apiBase_ + std::string(PROXY_PATH); }

// The callback is taken by value because the routine outlives the call that started it and uses
// the callback after waiting.
engine::Routine RemoteConfig::LoadOfflineConfig(ConfigCallback callbackRes, bool forceLoadDefault) {
    if (!forceLoadDefault && Utils::IsSaveFileExist(CONFIG_FILE)) {
        std::string error;
        std::optional<GameConfig> saved;
        if (auto bytes = Utils::LoadFile(CONFIG_FILE))
            saved = GameConfig::FromJson(*bytes, CONFIG_FILE, &error);
        else
            error = "cannot read " + std::string(CONFIG_FILE);
        // The saved copy must both parse and be accepted by the callback. A failure of either kind
        // deletes it below, so the next start does not meet the same bad file.
        if (saved && Deliver(callbackRes, *saved, error)) {
            co_await engine::NextFrame{};
            co_return;
        }
        Logger::Error(error + "; " + std::string(CONFIG_FILE) + " deleted, the packaged configuration is used",
                      kOrvexTag);
        Utils::DeleteSaveFile(CONFIG_FILE);
    }
    co_await LoadStreamingAssetConfig(callbackRes);
    co_await engine::NextFrame{};
}

engine::Routine RemoteConfig::LoadStreamingAssetConfig(ConfigCallback callbackRes) {
    std::optional<GameConfig> packaged;
    // The lambda writes to a local of this routine, which stays alive because the routine waits
    // here until the read has ended.
    co_await Utils::GetStreamingAssetData<GameConfig>(std::string(STREAMING_CONFIG_FILE),
                                                      [&packaged](std::optional<GameConfig> c) { packaged = std::move(c); });
    std::string error;
    if (!packaged) {
        Logger::Error(std::string(STREAMING_CONFIG_FILE) + " is missing or not a configuration; the defaults are used",
                      kTag);
        // The defaults are delivered but not saved, so a later start looks for the packaged copy
        // again.
        if (!Deliver(callbackRes, GameConfig{}, error)) Logger::Error(error, kTag);
        co_return;
    }
    // The last fallback: if the callback throws here too, the error is only logged.
    if (!Deliver(callbackRes, *packaged, error)) Logger::Error(error, kTag);
    if (!Utils::SaveFile(CONFIG_FILE, packaged->ToJson())) Utils::DeleteSaveFile(CONFIG_FILE);
    // save.bin no longer comes from a download. With the address cleared, the next address the API
    // names differs from the stored one and is downloaded.
    OfflineData::SetString(StoreKeys::CONFIG_URL, "");
}

engine::Routine RemoteConfig::StartLoadingConfig(GameInfo gameInfo, ConfigCallback callbackRes) {
    // A second caller is turned away without its callback being called.
    if (isRequestingConfig) co_return;
    isRequestingConfig = true;
    // Cleared however the routine ends, its owner's destruction included.
    struct Requesting {
        bool& flag;
        ~Requesting() { flag = false; }
    } requesting{isRequestingConfig};

    // True when the stored build number differs from the running one, for example "120" against
    // "121", or "" when none is stored. The fallbacks then skip the old build's save.bin. The
    // number is only read here, not updated.
    const bool forceLoadDefault = OfflineData::GetString(StoreKeys::BUILD_NUMBER, "") != gameInfo.buildNumber;
    // Kept in the object because ProxyUrl needs it if the download fails later.
    apiBase_ = gameInfo.apiURL.empty() ? std::string() : Utils::DecodeBase64(gameInfo.apiURL);
    const std::string address = apiBase_ + std::string(GameInfo::RemoteConfigAPI);

    const DeviceInfo device = DeviceInfo::Current();
    RemoteConfigRequestInfo info{ApplicationId(), device.orvexUid, device.platform, BuildNumberOf(gameInfo.buildNumber)};
    RequestHold hold;
    hold.req = Utils::GetRequest(address, "POST", ServicesToken(), Utils::GetBodyRawFromSerializeClass(info),
                                 kRequestTimeoutSeconds);
    co_await hold.req->Send();
    const engine::WebRequest& r = *hold.req;

    if (Failed(r)) {
        Logger::Error("Error: " + r.Error(), kOrvexTag);
        co_await LoadOfflineConfig(callbackRes, forceLoadDefault);
    } else if (r.StatusCode() != 200) {
        co_await LoadOfflineConfig(callbackRes, forceLoadDefault);
    } else {
        std::string error;
        const std::optional<ResponseData> answer = ResponseData::FromJson(r.Text(), &error);
        if (!answer) Logger::Error("the API's answer: " + error, kTag);
        const bool named = answer && answer->message.find("http") != std::string::npos;
        // An address equal to the stored one means save.bin already holds that configuration, so
        // nothing is downloaded.
        if (named && answer->message != OfflineData::GetString(StoreKeys::CONFIG_URL, "")) {
            co_await LoadOnlineConfig(answer->message, callbackRes, forceLoadDefault);
        } else {
            // Any 200 answer that starts no download counts as handled, so StartCheckingNewConfig
            // does not ask again. An address already known allows save.bin even after a build
            // change; no address forces the packaged copy.
            isOnlineConfigLoaded = true;
            co_await LoadOfflineConfig(callbackRes, !named);
        }
    }
    // The reference r points into this request, so it must not be used after this line.
    hold.Release();
    co_await engine::NextFrame{};
}

engine::Routine RemoteConfig::StartCheckingNewConfig(GameInfo gameInfo, ConfigCallback callbackRes) {
    if (isOnlineConfigLoaded) co_return;
    co_await StartLoadingConfig(std::move(gameInfo), std::move(callbackRes));
}

engine::Routine RemoteConfig::LoadOnlineConfig(std::string url, ConfigCallback callbackRes, bool forceLoadDefault) {
    RequestHold hold;
    hold.req = Utils::GetRequest(url, "GET", "", "", 0);
    co_await hold.req->Send();
    std::string result;
    if (Failed(*hold.req)) {
        Logger::Error("Error: " + hold.req->Error() + " - url: " + url, kOrvexTag);
        co_await RetryingWithProxyURL(url, [&result](const std::string& text) { result = text; });
    } else {
        result = hold.req->Text();
    }

    // An empty body is treated like a failed download; the proxy attempt also reports its failure
    // as empty text.
    if (result.empty()) {
        co_await LoadOfflineConfig(callbackRes, forceLoadDefault);
    } else {
        std::string error;
        bool ok = false;
        if (std::optional<GameConfig> config = GameConfig::FromJson(result, "downloaded configuration", &error)) {
            // Address and file change together: if saving fails, the file is deleted, so an older
            // copy cannot pass for the one from this address.
            if (Utils::SaveFile(CONFIG_FILE, config->ToJson()))
                OfflineData::SetString(StoreKeys::CONFIG_URL, url);
            else
                Utils::DeleteSaveFile(CONFIG_FILE);
            ok = Deliver(callbackRes, *config, error);
            isOnlineConfigLoaded = ok;
        }
        if (!ok) {
            Logger::Error(error, kTag);
            isOnlineConfigLoaded = false;
            // The record was saved before delivery. If the callback threw and the default is not
            // forced, LoadOfflineConfig tries that same record once more, deletes it when it fails
            // again and goes on to the packaged copy.
            co_await LoadOfflineConfig(callbackRes, forceLoadDefault);
        }
    }
    co_await engine::NextFrame{};
    hold.Release();
}

engine::Routine RemoteConfig::RetryingWithProxyURL(std::string URL, TextCallback callbackDone) {
    // The failed address goes in as one query value: encoded, an "&" or "#" in it cannot change the
    // proxy's request.
    RequestHold hold;
    hold.req = Utils::GetRequest(ProxyUrl() + engine::PercentEncode(URL), "GET", "", "", 0);
    co_await hold.req->Send();
    std::string answer;
    if (Failed(*hold.req))
        Logger::Error(hold.req->Error(), kProxyTag);
    else
        answer = hold.req->Text();
    // The text has been copied into answer, so the request can go before the callback runs.
    hold.Release();
    if (callbackDone) callbackDone(answer);
}

}  // namespace Orvex::SDK
