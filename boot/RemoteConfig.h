// Where the configuration comes from: the last downloaded copy ("save.bin" in the data folder), the
// packaged copy ("Config/data.bin"), or the publisher API, which names the address of the current
// configuration; a failed download is tried once more through the API's proxy.
//
// Every operation is a resumable routine run by its caller's component, and every failure of the
// online path ends in LoadOfflineConfig, so the callback always receives a configuration.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "boot/GameConfig.h"
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "services/GameInfo.h"

namespace Orvex::SDK {

// The request body of the configuration service.
struct RemoteConfigRequestInfo {
    std::string bundleId;
    std::string orvexUid;
    std::string platform;
    int buildNumber = 0;
};
void to_json(nlohmann::json& j, const RemoteConfigRequestInfo& r);

class RemoteConfig : public engine::Singleton<RemoteConfig> {
public:
    using ConfigCallback = std::function<void(const GameConfig&)>;
    using TextCallback = std::function<void(const std::string&)>;

    static constexpr std::string_view CONFIG_FILE = "save.bin";
    static constexpr std::string_view STREAMING_CONFIG_FILE = "Config/data.bin";
    // After the API's base address; the failed address follows, percent-encoded.
    static constexpr std::string_view PROXY_PATH = "game/proxy?link=";
    static constexpr int kRequestTimeoutSeconds = 5;

    bool isOnlineConfigLoaded = false;
    bool isRequestingConfig = false;

    // "save.bin" unless forced or damaged (then deleted), else the packaged copy.
    engine::Routine LoadOfflineConfig(ConfigCallback callbackRes, bool forceLoadDefault);
    // The packaged copy, which also becomes "save.bin"; "ConfigURL" is cleared. Without a packaged
    // copy the callback gets the defaults (logged).
    engine::Routine LoadStreamingAssetConfig(ConfigCallback callbackRes);
    // Asks the API which configuration is current. A second call while one runs ends at once.
    engine::Routine StartLoadingConfig(GameInfo gameInfo, ConfigCallback callbackRes);
    // StartLoadingConfig unless an online answer has been handled already.
    engine::Routine StartCheckingNewConfig(GameInfo gameInfo, ConfigCallback callbackRes);
    engine::Routine LoadOnlineConfig(std::string url, ConfigCallback callbackRes, bool forceLoadDefault);
    // One download through the proxy; `callbackDone` gets the answer, "" on failure.
    engine::Routine RetryingWithProxyURL(std::string URL, TextCallback callbackDone);

    // PROXY_URL: the proxy endpoint of the API named by the last StartLoadingConfig, ending in "link=".
    std::string ProxyUrl() const;
    // Forgets what this run has done (a new set of services, tests).
    void Reset();

private:
    std::string apiBase_;
};

}  // namespace Orvex::SDK
