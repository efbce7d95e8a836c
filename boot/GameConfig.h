// The game's tunable values in one record: ad switches, prompt thresholds, offer timing, the board
// list and the community chat link. It arrives as JSON text (the services, the last download
// "save.bin" or the packaged "Config/data.bin") and is copied into the game manager at boot.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex {

struct GameConfig {
    std::string cfgId = "localConfig";
    int pushNotificationMinLevel = 15;
    std::string debugCode;
    int reviewLevel = 10;
    bool showCrossPromote = false;
    // Absent: the packaged board list is kept.
    std::optional<std::vector<std::string>> levelsData;
    bool showAds = true;
    std::string discordLink;
    bool showarrow = true;
    int PercentGift = 20;
    int homeCrosspos = 1;
    bool isShowEndImage = false;
    int attMinLevel = 5;
    bool checkiOS145 = false;
    float TimeShowingOffer = 20.0f;
    float DelayTimeChain = 1.2f;

    // A JSON object whose keys are the field names; absent keys keep their defaults. A field of the
    // wrong kind or out of sense (a negative level, a negative or endless time) is logged with the
    // "[RemoteConfig]" tag, naming `source`, and keeps its default. Text that is not a JSON object
    // gives nothing and `error` says why.
    static std::optional<GameConfig> FromJson(std::string_view text, std::string_view source,
                                              std::string* error = nullptr);
    // Every field in declaration order; `levelsData` only when present.
    std::string ToJson() const;

    bool operator==(const GameConfig&) const = default;
};

namespace SDK {

// The publisher API's answer: one text field.
struct ResponseData {
    std::string message;

    // Nothing (with `error` set) unless the text is a JSON object whose "message", when present,
    // is a text.
    static std::optional<ResponseData> FromJson(std::string_view text, std::string* error = nullptr);
};

}  // namespace SDK

}  // namespace Orvex
