#include "storage/SaveDataClass.h"

#include <limits>
#include <string>

#include "services/Logger.h"
#include "storage/OfflineData.h"

using Orvex::OfflineData;

namespace {
// The game never stores a negative count; one read from a damaged store counts as none, so the HUD
// shows 0 and the next gift makes the power usable. Said once a run: the HUD reads every frame.
int32_t ReadCount(std::string_view key, int32_t defaultValue, bool& warned) {
    const int32_t n = OfflineData::GetInt(key, defaultValue);
    if (n >= 0) return n;
    if (!warned) {
        warned = true;
        Orvex::Logger::Warning("stored " + std::string(key) + " is " + std::to_string(n) + "; read as 0", "[Orvex]");
    }
    return 0;
}
bool warnedBomb = false, warnedHeart = false;
}  // namespace

int32_t SaveDataClass::GetBestScore() { return OfflineData::GetInt(BESTSCORE, 0); }

void SaveDataClass::SetBestScore(int32_t value) {
    if (value > GetBestScore()) OfflineData::SetInt(BESTSCORE, value);
}

int32_t SaveDataClass::GetPowerBomb() {
    return ReadCount(SAVE_BOMB_NUMBER, Orvex::StoreKeys::DEFAULT_BOMB_NUMBER, warnedBomb);
}

void SaveDataClass::SetPowerBomb(int32_t value) {
    if (value >= 0) OfflineData::SetInt(SAVE_BOMB_NUMBER, value);
}

int32_t SaveDataClass::GetPowerHeart() {
    return ReadCount(SAVE_HEART_NUMBER, Orvex::StoreKeys::DEFAULT_HEART_NUMBER, warnedHeart);
}

void SaveDataClass::SetPowerHeart(int32_t value) {
    if (value >= 0) OfflineData::SetInt(SAVE_HEART_NUMBER, value);
}

int32_t SaveDataClass::AddCapped(int32_t count, int32_t more) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    return count > kMax - more ? kMax : count + more;
}
