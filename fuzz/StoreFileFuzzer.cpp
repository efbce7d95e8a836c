// The store opened on any file: it opens (or moves the file aside), its typed values go through their
// own readers, and a store that says it is on disk keeps what is written to it.
#include <memory>

#include "audio/AudioSetting.h"
#include "engine/store/KeyValueStore.h"
#include "fuzz/FuzzSupport.h"
#include "gameplay/BlockData.h"
#include "storage/OfflineData.h"
#include "storage/SaveDataClass.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using engine::KeyValueStore;
    const auto dir = fuzz::FreshScratch();
    const std::string path = (dir / "store.db").string();
    fuzz::WriteFile(path, fuzz::Text(data, size));

    KeyValueStore::SetDefault(KeyValueStore::Open(path));
    KeyValueStore& store = KeyValueStore::Default();
    const bool persistent = store.IsPersistent();
    (void)Orvex::OfflineData::GetBool("hasShowRate", false);
    (void)Orvex::OfflineData::GetFloat("float", 0.5f);
    (void)SaveDataClass::GetPowerBomb();
    const int best = SaveDataClass::GetBestScore();
    Plumdrop::board::FromJson(Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE", ""), "fuzzed store");
    AudioSetting::FromJson(Orvex::OfflineData::GetString("AUDIO_SETTING", ""));

    if (best < 2000000000) SaveDataClass::SetBestScore(best + 1);
    Orvex::OfflineData::SetString("OFFLINE_LEVEL_SAVE", "{}");
    const bool stillPersistent = store.IsPersistent();
    KeyValueStore::SetDefault(nullptr);
    if (persistent && stillPersistent) {
        auto again = KeyValueStore::Open(path);
        if (again->GetString("OFFLINE_LEVEL_SAVE", "") != "{}") __builtin_trap();
        if (again->GetInt("BESTSCORE", 0) < best) __builtin_trap();
    }
    return 0;
}
