// The meta-progression layer beside the views: coin balance, hints (one free, then a counted stock),
// hidden items found per episode, completed episodes and the gift percentage, all in the key-value
// store. Nothing in the merge game's flow changes the balance; the money components show it, and
// the debug console's "money" and "add_money" read and change it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Singleton.h"
#include "services/BasicEvent.h"

class MetaController : public engine::SingletonPersistent<MetaController> {
public:
    static constexpr const char* SAVE_MONEY = "SAVE_MONEY";
    static constexpr const char* SAVE_HINT = "SAVE_HINT";
    static constexpr const char* ITEMUNLOCK = "ITEMUNLOCK";
    static constexpr const char* HINTFREE = "HINTFREE";
    static constexpr const char* HIDDENITEM = "HIDDENITEM";
    static constexpr const char* HIDDENITEMSAVE = "HIDDENITEMSAVE";
    static constexpr const char* WAITINGOPENHIDDENGIFT = "WAITINGOPENHIDDENGIFT";
    static constexpr const char* COMPLETE_EPISODE = "COMPLETE_EPISODE";
    static constexpr const char* SHOWHINT_FOR_FTUE = "SHOWHINT_FOR_FTUE";
    static constexpr const char* PERCENT_GIFT = "PERCENT_GIFT";
    static constexpr int MONEY_HINT = 300;
    static constexpr int SCOREMONEY = 100;
    static constexpr int kDefaultHints = 5;

    void Fields(engine::FieldVisitor& v) override;

    // Set on the template: raised when the balance is written, and when a purchase finds too little.
    engine::Ref<Orvex::BasicEvent> MoneyChangeEvent;
    engine::Ref<Orvex::BasicEvent> OutofMoney;
    int stepPrice = 2000;

    // ---- balance
    // Reads the stored balance (and remembers it as the last one read).
    int Money();
    // Stores max(v, 0) and raises MoneyChangeEvent, unless v equals the last balance read.
    void SetMoney(int v);
    bool IsEoughMoneyToUnlockNext();
    int GetCurrentPrice(int currentPos) const;
    int GetPercent() const;
    void SetPercentGift(int per);
    void NotEnoughMoney();

    // ---- hints
    bool IsShowHintForFree() const;
    void SetShowHintForFree(bool);  // any value marks the notice shown
    bool isFreeHint() const;
    // -1 while the free hint is unused.
    int HintNumber() const;
    // While the free hint is unused this only uses it up; otherwise stores max(value, 0).
    void SetHintNumber(int value);
    bool CanUseFreeHint() const;

    // ---- per episode
    bool isCompleteHiddenItemInEps(std::string_view eps) const;
    void OnCompleteHiddenItemInEps(std::string_view eps);
    // The saved names split at ";" (an empty save gives one empty name).
    std::vector<std::string> GetSaveHiddenItemList(std::string_view eps) const;
    int SaveHiddenItemCount(std::string_view eps) const;
    bool IsHiddenItemFound(std::string_view itemName, std::string_view eps) const;
    // False when the name was already saved.
    bool AddSaveHiddenItemList(std::string_view itemName, std::string_view eps);
    bool IsWaitingHiddenGift(std::string_view eps) const;
    void SetWaitingHiddenGift(std::string_view eps, bool isWait);
    void SetCompleteEpisode(std::string_view eps);
    bool IsCompleteEpisode(std::string_view eps) const;

    int LastMoneyRead() const { return _money; }

protected:
    void Start() override;

private:
    engine::Routine AnnounceBalance();
    int _money = 0;
};
