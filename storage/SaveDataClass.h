// Typed access to the best score and the two power counts.
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/StoreKeys.h"

class SaveDataClass {
public:
    static constexpr std::string_view BESTSCORE = Orvex::StoreKeys::BESTSCORE;
    static constexpr std::string_view SAVE_BOMB_NUMBER = Orvex::StoreKeys::SAVE_BOMB_NUMBER;
    static constexpr std::string_view SAVE_HEART_NUMBER = Orvex::StoreKeys::SAVE_HEART_NUMBER;

    // BestScore: 0 for a new player; only ever rises.
    static int32_t GetBestScore();
    static void SetBestScore(int32_t value);

    // PowerBomb, PowerHeart: 5 for a new player; a negative count is ignored, and one found stored
    // reads as 0.
    static int32_t GetPowerBomb();
    static void SetPowerBomb(int32_t value);
    static int32_t GetPowerHeart();
    static void SetPowerHeart(int32_t value);
    // A count raised by `more` (0 or more), held at the largest integer rather than wrapping.
    static int32_t AddCapped(int32_t count, int32_t more);
};
