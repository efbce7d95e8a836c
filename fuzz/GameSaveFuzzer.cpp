// "game.bin": whatever reads must be what the file says, and must write back to the same records.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/GameManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Record = GameManager::EpisodeHash;
    std::vector<Record> records;
    std::string error;
    const bool ok = GameManager::DecodeSave(fuzz::Text(data, size), records, error);
    if (ok == !error.empty()) __builtin_trap();
    if (records.size() > GameManager::kMaxRecords || records.size() > size / GameManager::kRecordSize) __builtin_trap();
    for (const Record& r : records)
        if (r.levelID < 0 || r.totalLevel < 0) __builtin_trap();
    if (ok && !records.empty()) {
        // A file read whole was exactly header and records: it writes back byte for byte, apart from
        // current-episode flags other than 1.
        const std::string again = GameManager::EncodeSave(records);
        if (again.size() != size) __builtin_trap();
        std::vector<Record> back;
        std::string error2;
        if (!GameManager::DecodeSave(again, back, error2) || back != records) __builtin_trap();
    }
    return 0;
}
