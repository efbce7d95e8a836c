#include "storage/SaveDataClass.h"

#include "storage/OfflineData.h"

using Orvex::OfflineData;

int32_t SaveDataClass::GetBestScore() { return OfflineData::GetInt(BESTSCORE, 0); }

void SaveDataClass::SetBestScore(int32_t value) {
    if (value > GetBestScore()) OfflineData::SetInt(BESTSCORE, value);
}

int32_t SaveDataClass::GetPowerBomb() {
    return OfflineData::GetInt(SAVE_BOMB_NUMBER, Orvex::StoreKeys::DEFAULT_BOMB_NUMBER);
}

void SaveDataClass::SetPowerBomb(int32_t value) {
    if (value >= 0) OfflineData::SetInt(SAVE_BOMB_NUMBER, value);
}

int32_t SaveDataClass::GetPowerHeart() {
    return OfflineData::GetInt(SAVE_HEART_NUMBER, Orvex::StoreKeys::DEFAULT_HEART_NUMBER);
}

void SaveDataClass::SetPowerHeart(int32_t value) {
    if (value >= 0) OfflineData::SetInt(SAVE_HEART_NUMBER, value);
}
