/*
 * Keeps no progress of its own: getters read the key-value store and setters write it, with _money
 * as a copy of the last balance read. Per-episode values use keys built by EpisodeKey, so episodes
 * do not share entries. Balance writes and failed purchases are passed on through two events that
 * may be unset, which Raise tolerates.
 */
#include "ui/MetaController.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "storage/OfflineData.h"

using Orvex::OfflineData;

namespace {
// HIDDENITEM with episode "3" gives "HIDDENITEM_3". Changing this form would orphan progress
// already saved.
std::string EpisodeKey(const char* prefix, std::string_view eps) {
    std::string key(prefix);
    key += '_';
    key += eps;
    return key;
}

void Raise(const engine::Ref<Orvex::BasicEvent>& e) {
    if (Orvex::BasicEvent* ev = e.Get()) ev->Raise();
}
}  // namespace

void MetaController::Fields(engine::FieldVisitor& v) {
    v.Field("MoneyChangeEvent", MoneyChangeEvent);
    v.Field("OutofMoney", OutofMoney);
    v.Field("stepPrice", stepPrice);
}

void MetaController::Start() { StartRoutine(AnnounceBalance()); }

// The one-frame wait lets components that subscribe during the starting frame hear the first
// announcement.
engine::Routine MetaController::AnnounceBalance() {
    _money = Money();
    co_await engine::NextFrame{};
    Raise(MoneyChangeEvent);
}

int MetaController::Money() {
    _money = OfflineData::GetInt(SAVE_MONEY, 0);
    return _money;
}

// Leaves _money as it was; the next Money() call brings it up to date. SetMoney(-50) stores 0.
void MetaController::SetMoney(int v) {
    if (v == _money) return;
    OfflineData::SetInt(SAVE_MONEY, std::max(v, 0));
    Raise(MoneyChangeEvent);
}

bool MetaController::IsEoughMoneyToUnlockNext() {
    // Widened before multiplying so a large count cannot overflow int, and a negative count is
    // taken as 0. With 3 unlocked and a step of 2000 the need is 6100.
    const long long need = (long long)std::max(OfflineData::GetInt(ITEMUNLOCK, 0), 0) * stepPrice + 100;
    return Money() >= need;
}

// With a step of 2000, position 2 costs 4100; position 0 and negative positions cost 100.
int MetaController::GetCurrentPrice(int currentPos) const {
    if (currentPos < 0) return 100;
    return currentPos * stepPrice + 100;
}

int MetaController::GetPercent() const { return OfflineData::GetInt(PERCENT_GIFT, 0); }
void MetaController::SetPercentGift(int per) { OfflineData::SetInt(PERCENT_GIFT, per); }
void MetaController::NotEnoughMoney() { Raise(OutofMoney); }

// The stored flag means "already shown", so a save without the key answers true.
bool MetaController::IsShowHintForFree() const { return !OfflineData::GetBool(SHOWHINT_FOR_FTUE, false); }
void MetaController::SetShowHintForFree(bool) { OfflineData::SetBool(SHOWHINT_FOR_FTUE, true); }
// The key records that the free hint was used, so a new save still has it.
bool MetaController::isFreeHint() const { return !OfflineData::GetBool(HINTFREE, false); }

int MetaController::HintNumber() const {
    if (isFreeHint()) return -1;
    return OfflineData::GetInt(SAVE_HINT, kDefaultHints);
}

// A caller that writes HintNumber() - 1 passes -2 the first time, which only sets the flag. The
// next time it reads 5 and stores 4.
void MetaController::SetHintNumber(int value) {
    if (isFreeHint()) {
        OfflineData::SetBool(HINTFREE, true);
        return;
    }
    OfflineData::SetInt(SAVE_HINT, std::max(value, 0));
}

// HintNumber() is -1 while the free hint is unused and would fail the > 0 test, so that case is
// asked first. A counted hint in stock also gives true.
bool MetaController::CanUseFreeHint() const { return isFreeHint() || HintNumber() > 0; }

bool MetaController::isCompleteHiddenItemInEps(std::string_view eps) const {
    return OfflineData::GetBool(EpisodeKey(HIDDENITEM, eps), false);
}
void MetaController::OnCompleteHiddenItemInEps(std::string_view eps) {
    OfflineData::SetBool(EpisodeKey(HIDDENITEM, eps), true);
}

std::vector<std::string> MetaController::GetSaveHiddenItemList(std::string_view eps) const {
    const std::string saved = OfflineData::GetString(EpisodeKey(HIDDENITEMSAVE, eps), "");
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t cut = saved.find(';', start);
        // The last name has no ';' after it, so it runs to the end of the string: "a;b" gives "a"
        // and "b".
        names.push_back(saved.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    return names;
}

int MetaController::SaveHiddenItemCount(std::string_view eps) const { return int(GetSaveHiddenItemList(eps).size()); }

bool MetaController::IsHiddenItemFound(std::string_view itemName, std::string_view eps) const {
    const auto names = GetSaveHiddenItemList(eps);
    // Compares whole names, so a saved "keyring" does not count as "key".
    return std::find(names.begin(), names.end(), itemName) != names.end();
}

// itemName must not contain ';', since it would be read back as two names.
bool MetaController::AddSaveHiddenItemList(std::string_view itemName, std::string_view eps) {
    const std::string key = EpisodeKey(HIDDENITEMSAVE, eps);
    std::string saved = OfflineData::GetString(key, "");
    if (IsHiddenItemFound(itemName, eps)) {
        OfflineData::SetString(key, saved);
        return false;
    }
    // The separator goes only between names: "a" and then "b" are saved as "a;b".
    if (!saved.empty()) saved += ';';
    saved += itemName;
    OfflineData::SetString(key, saved);
    return true;
}

bool MetaController::IsWaitingHiddenGift(std::string_view eps) const {
    return OfflineData::GetBool(EpisodeKey(WAITINGOPENHIDDENGIFT, eps), false);
}
void MetaController::SetWaitingHiddenGift(std::string_view eps, bool isWait) {
    OfflineData::SetBool(EpisodeKey(WAITINGOPENHIDDENGIFT, eps), isWait);
}
void MetaController::SetCompleteEpisode(std::string_view eps) {
    OfflineData::SetBool(EpisodeKey(COMPLETE_EPISODE, eps), true);
}
bool MetaController::IsCompleteEpisode(std::string_view eps) const {
    return OfflineData::GetBool(EpisodeKey(COMPLETE_EPISODE, eps), false);
}
