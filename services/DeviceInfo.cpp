/*
 * Gives the device a lasting user id: Current reuses the stored one if it is well formed, and
 * otherwise draws a new one and saves it.
 */
#include "services/DeviceInfo.h"

#include <random>

#include "services/Utils.h"

namespace Orvex {

namespace {

bool IsUid(std::string_view s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string NewUid() {
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    // The mask keeps four random bits: a draw of 26 gives 26 & 15 = 10, the digit 'a'.
    for (int i = 0; i < 32; ++i) id += kHex[rd() & 15];
    return id;
}

}  // namespace

DeviceInfo DeviceInfo::Current() {
    DeviceInfo info;
    if (auto bytes = Utils::LoadFile(kUidFile); bytes && IsUid(*bytes)) {
        info.orvexUid = *bytes;
        return info;
    }
    info.orvexUid = NewUid();
    Utils::SaveFile(kUidFile, info.orvexUid);
    return info;
}

}  // namespace Orvex
