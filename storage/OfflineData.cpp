/*
 * Forwards typed reads and writes to the default key-value store after checking the key. A get
 * under an empty key returns the caller's default without touching the store, while a set under
 * one is logged and dropped. Store() is asked again on each call and no reference is kept, so a
 * store replaced through SetDefault is used from the next call on.
 */
#include "storage/OfflineData.h"

#include "engine/store/KeyValueStore.h"
#include "services/Logger.h"

namespace Orvex {

namespace {
engine::KeyValueStore& Store() { return engine::KeyValueStore::Default(); }
constexpr std::string_view kTag = "[Orvex]";
}  // namespace

int32_t OfflineData::GetInt(Key key, int32_t defaultValue) {
    return key.IsEmpty() ? defaultValue : Store().GetInt(key.Text(), defaultValue);
}

void OfflineData::SetInt(Key key, int32_t value) {
    if (key.IsEmpty()) {
        Logger::Error("OrvexOfflineData - SetInt: Key can't null", kTag);
        return;
    }
    Store().SetInt(key.Text(), value);
}

float OfflineData::GetFloat(Key key, float defaultValue) {
    return key.IsEmpty() ? defaultValue : Store().GetFloat(key.Text(), defaultValue);
}

void OfflineData::SetFloat(Key key, float value) {
    if (key.IsEmpty()) {
        Logger::Error("OrvexOfflineData - SetFloat: Key can't null", kTag);
        return;
    }
    Store().SetFloat(key.Text(), value);
}

std::string OfflineData::GetString(Key key, std::string_view defaultValue) {
    return key.IsEmpty() ? std::string(defaultValue) : Store().GetString(key.Text(), defaultValue);
}

void OfflineData::SetString(Key key, std::string_view value) {
    if (key.IsEmpty()) {
        Logger::Error("OrvexOfflineData - SetString: Key can't null", kTag);
        return;
    }
    Store().SetString(key.Text(), value);
}

bool OfflineData::GetBool(Key key, bool defaultValue) {
    if (key.IsEmpty()) return defaultValue;
    // The default takes the same 1 or 0 form as a stored boolean, so one comparison serves both. A
    // stored 2 or -1 reads as false even when defaultValue is true.
    return Store().GetInt(key.Text(), defaultValue ? 1 : 0) == 1;
}

void OfflineData::SetBool(Key key, bool value) {
    if (key.IsEmpty()) {
        Logger::Error("OrvexOfflineData - SetBool: Key can't null", kTag);
        return;
    }
    Store().SetInt(key.Text(), value ? 1 : 0);
}

bool OfflineData::ContainsKey(Key key) { return Store().Has(key.Text()); }

void OfflineData::ClearKey(Key key) { Store().Delete(key.Text()); }

}  // namespace Orvex
