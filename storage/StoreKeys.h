// Every key the game keeps in the key-value store, in one table so no two features collide.
// Keys built from pieces are the concatenation shown by their helper.
#pragma once

#include <string>
#include <string_view>

namespace Orvex::StoreKeys {

// Board saved for resuming (JSON), "" when dropped.
inline constexpr std::string_view OFFLINE_LEVEL_SAVE = "OFFLINE_LEVEL_SAVE";
// Level's own one-time prompts.
inline constexpr std::string_view HAS_SHOW_RATE = "HAS_SHOW_RATE";
inline constexpr std::string_view HAS_SHOW_ATT = "HAS_SHOW_ATT";
// Game manager's prompt flags (their texts are lower case).
inline constexpr std::string_view MANAGER_HAS_SHOW_RATE = "hasShowRate";
inline constexpr std::string_view MANAGER_HAS_SHOW_ATT = "hasShowAtt";
// Per-episode values: prefix, "_", episode name.
inline constexpr std::string_view ISUNLOCKEPISODE = "ISUNLOCKEPISODE";
inline constexpr std::string_view RVNUMBER = "RVNUMBER";
// Best score and power counts.
inline constexpr std::string_view BESTSCORE = "BESTSCORE";
inline constexpr std::string_view SAVE_BOMB_NUMBER = "SAVE_BOMB_NUMBER";
inline constexpr std::string_view SAVE_HEART_NUMBER = "SAVE_HEART_NUMBER";
// Player settings.
inline constexpr std::string_view LANGUAGE = "LANGUAGE";
inline constexpr std::string_view AUDIO_SETTING = "AUDIO_SETTING";
// True when the light theme is chosen.
inline constexpr std::string_view OFFLINETHEMESDARKETTING = "OFFLINETHEMESDARKETTING";
// Configuration bookkeeping.
inline constexpr std::string_view BUILD_NUMBER = "BUILD_NUMBER";
inline constexpr std::string_view CONFIG_URL = "ConfigURL";
// Money and meta progression.
inline constexpr std::string_view SAVE_MONEY = "SAVE_MONEY";
inline constexpr std::string_view PERCENT_GIFT = "PERCENT_GIFT";
inline constexpr std::string_view ITEMUNLOCK = "ITEMUNLOCK";
// Prefixes followed directly by the episode name.
inline constexpr std::string_view HIDDENITEM_ = "HIDDENITEM_";
inline constexpr std::string_view WAITINGOPENHIDDENGIFT_ = "WAITINGOPENHIDDENGIFT_";
inline constexpr std::string_view COMPLETE_EPISODE_ = "COMPLETE_EPISODE_";
inline constexpr std::string_view HIDDENITEMSAVE_ = "HIDDENITEMSAVE_";
inline constexpr std::string_view SHOWHINT_FOR_FTUE = "SHOWHINT_FOR_FTUE";
inline constexpr std::string_view HINTFREE = "HINTFREE";
inline constexpr std::string_view SAVE_HINT = "SAVE_HINT";

// Values read when a key is absent, where not the type's zero.
inline constexpr int DEFAULT_BOMB_NUMBER = 5;
inline constexpr int DEFAULT_HEART_NUMBER = 5;
inline constexpr int DEFAULT_HINT_NUMBER = 5;

// "ISUNLOCKEPISODE_<name>", "RVNUMBER_<name>".
inline std::string UnlockEpisodeKey(std::string_view episode) {
    return std::string(ISUNLOCKEPISODE) + "_" + std::string(episode);
}
inline std::string RVNumberKey(std::string_view episode) { return std::string(RVNUMBER) + "_" + std::string(episode); }
// "<prefix><name>" for the prefixes above that end in "_".
inline std::string EpisodeKey(std::string_view prefix, std::string_view episode) {
    return std::string(prefix) + std::string(episode);
}

}  // namespace Orvex::StoreKeys
