/*
 * Runs MetaController's money, price, hint, flag and hidden-item rules, then the counter label,
 * the flying coin and the pulse label that show money. The fixture puts an in-memory store in
 * place before it builds the world, so each test starts with nothing saved. Tests write through
 * the controller and read the raw keys through OfflineData, or the other way round. What happens
 * over time is driven by stepping frames by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "services/BasicEvent.h"
#include "storage/OfflineData.h"
#include "ui/InGameMoney.h"
#include "ui/MetaController.h"
#include "ui/MoneyAnimation.h"
#include "ui/MoneyUpdate.h"

using Orvex::OfflineData;

namespace {

class MetaTest : public ::testing::Test {
protected:
    // The store must be swapped before the controller exists, or it could read another test's
    // data. The two events are assigned after AddComponent but before any frame has run, which is
    // early enough because the first announcement comes in the second frame.
    void SetUp() override {
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        world = std::make_unique<engine::World>();
        engine::Node* n = world->CreateNode("Meta");
        changed = world->CreateNode("Changed", n)->AddComponent<Orvex::BasicEvent>();
        outOf = world->CreateNode("Out", n)->AddComponent<Orvex::BasicEvent>();
        meta = n->AddComponent<MetaController>();
        meta->MoneyChangeEvent = changed;
        meta->OutofMoney = outOf;
        changed->AddListener([this] { ++raised; });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->RunFrame(1.0f / 60);
    }

    // The world owns every node and component, so the raw pointers below are good only while it
    // lives.
    std::unique_ptr<engine::World> world;
    MetaController* meta = nullptr;
    Orvex::BasicEvent* changed = nullptr;
    Orvex::BasicEvent* outOf = nullptr;
    int raised = 0;
};

}  // namespace

// The first frame only reads the stored 70; listeners hear of it in the second, which gives other
// components a frame to subscribe.
TEST_F(MetaTest, AnnouncesBalanceOneFrameAfterFirstActive) {
    OfflineData::SetInt(MetaController::SAVE_MONEY, 70);
    Frames(1);
    EXPECT_EQ(meta->LastMoneyRead(), 70);
    EXPECT_EQ(raised, 0);
    Frames(1);
    EXPECT_EQ(raised, 1);
}

// The two opening frames let the first announcement pass, so that the counter then shows only what
// SetMoney raises. The comparison with the last read uses the argument as given: -40 differs from
// 0 and raises the event, though what gets stored is 0 again.
TEST_F(MetaTest, BalanceWritesAndPrices) {
    Frames(2);
    raised = 0;
    EXPECT_EQ(meta->Money(), 0);
    meta->SetMoney(0);  // equal to the last read: nothing
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(OfflineData::ContainsKey(MetaController::SAVE_MONEY));
    meta->SetMoney(-40);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(OfflineData::GetInt(MetaController::SAVE_MONEY), 0);
    meta->SetMoney(2500);
    EXPECT_EQ(meta->Money(), 2500);

    // The checked prices lie on 100 + 2000 × n: 100 for 0, 4100 for 2, 6100 for 3. A negative n
    // counts as 0. The balance of 2500 therefore covers the first unlock but not the one after
    // two.
    EXPECT_EQ(meta->GetCurrentPrice(-1), 100);
    EXPECT_EQ(meta->GetCurrentPrice(0), 100);
    EXPECT_EQ(meta->GetCurrentPrice(3), 6100);
    OfflineData::SetInt(MetaController::ITEMUNLOCK, -3);  // counts as 0: needs 100
    EXPECT_TRUE(meta->IsEoughMoneyToUnlockNext());
    OfflineData::SetInt(MetaController::ITEMUNLOCK, 2);  // needs 4100
    EXPECT_FALSE(meta->IsEoughMoneyToUnlockNext());

    int out = 0;
    outOf->AddListener([&] { ++out; });
    meta->NotEnoughMoney();
    EXPECT_EQ(out, 1);
}

// While the free hint is unused the number reads -1. The first SetHintNumber call spends that free
// hint and drops its argument, so 42 is never stored and the default shows; the second call
// stores, with -2 raised to 0.
TEST_F(MetaTest, HintsAndFlags) {
    EXPECT_TRUE(meta->isFreeHint());
    EXPECT_EQ(meta->HintNumber(), -1);
    EXPECT_TRUE(meta->CanUseFreeHint());
    meta->SetHintNumber(42);  // only uses the free hint up
    EXPECT_FALSE(meta->isFreeHint());
    EXPECT_EQ(meta->HintNumber(), MetaController::kDefaultHints);
    meta->SetHintNumber(-2);
    EXPECT_EQ(meta->HintNumber(), 0);
    EXPECT_FALSE(meta->CanUseFreeHint());

    EXPECT_TRUE(meta->IsShowHintForFree());
    meta->SetShowHintForFree(false);
    EXPECT_FALSE(meta->IsShowHintForFree());

    EXPECT_EQ(meta->GetPercent(), 0);
    meta->SetPercentGift(35);
    EXPECT_EQ(meta->GetPercent(), 35);
    EXPECT_FALSE(meta->IsCompleteEpisode("e1"));
    meta->SetCompleteEpisode("e1");
    EXPECT_TRUE(OfflineData::GetBool("COMPLETE_EPISODE_e1"));
    meta->SetWaitingHiddenGift("e1", true);
    EXPECT_TRUE(meta->IsWaitingHiddenGift("e1"));
    meta->OnCompleteHiddenItemInEps("e1");
    EXPECT_TRUE(OfflineData::GetBool("HIDDENITEM_e1"));
}

// Splitting at ';' keeps empty parts, so "a;;b;" gives "a", "", "b" and "", four names. Adding to
// an empty save still writes "key" and not ";key". Names are compared by exact case, and a
// duplicate leaves the save as it was.
TEST_F(MetaTest, HiddenItemListKeepsItsSeparatorRules) {
    EXPECT_EQ(meta->SaveHiddenItemCount("e"), 1);  // an empty save is one empty name
    EXPECT_TRUE(meta->AddSaveHiddenItemList("key", "e"));
    EXPECT_TRUE(meta->AddSaveHiddenItemList("ring", "e"));
    EXPECT_FALSE(meta->AddSaveHiddenItemList("key", "e"));
    EXPECT_EQ(OfflineData::GetString("HIDDENITEMSAVE_e"), "key;ring");
    EXPECT_EQ(meta->GetSaveHiddenItemList("e"), (std::vector<std::string>{"key", "ring"}));
    EXPECT_TRUE(meta->IsHiddenItemFound("ring", "e"));
    EXPECT_FALSE(meta->IsHiddenItemFound("Ring", "e"));
    OfflineData::SetString("HIDDENITEMSAVE_f", "a;;b;");
    EXPECT_EQ(meta->SaveHiddenItemCount("f"), 4);
}

TEST_F(MetaTest, CounterCountsInFivePulses) {
    Frames(2);
    engine::Node* n = world->CreateNode("Counter");
    auto* label = n->AddComponent<engine::ui::Label>();
    n->SetActive(false);
    auto* counter = n->AddComponent<MoneyUpdate>();
    // The label is assigned while the node is inactive, so that activation finds it and writes the
    // opening "0".
    counter->txtMoney = label;
    n->SetActive(true);
    EXPECT_EQ(label->Text(), "0");

    std::vector<std::string> shown;
    meta->SetMoney(12);
    // The shown.empty() test gets the loop through its first frame even if counting has not begun,
    // and 200 frames bound a counter that never ends. Only changes of text are recorded. A rise of
    // 12 in five pulses steps by 12 / 5 = 2, and the last pulse jumps from 8 to the exact 12.
    for (int i = 0; i < 200 && (counter->IsCounting() || shown.empty()); ++i) {
        Frames(1);
        if (shown.empty() || shown.back() != label->Text()) shown.push_back(label->Text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "2", "4", "6", "8", "12"}));
    EXPECT_FALSE(counter->IsCounting());
    EXPECT_FLOAT_EQ(n->LocalScale().x, 1.0f);

    EXPECT_EQ(MoneyUpdate::MoneyText(1234567), "1234567");
    // Beyond seven digits the text turns to exponent form with seven significant digits, so
    // 1.2345678 is rounded to 1.234568.
    EXPECT_EQ(MoneyUpdate::MoneyText(12345678), "1.234568E+07");
    EXPECT_EQ(MoneyUpdate::MoneyText(-5), "-5");
}

TEST_F(MetaTest, CoinBurstsThenFliesAndIsDestroyed) {
    engine::Node* coin = world->CreateNode("Coin");
    auto* rect = coin->AddComponent<engine::ui::RectTransform>();
    auto* fly = coin->AddComponent<MoneyAnimation>();
    fly->tfRect = rect;
    // The Ref turns false once the node is destroyed. The raw rect pointer does not, hence the
    // check of ref before each use of it.
    engine::Ref<engine::Node> ref(coin);
    fly->FlyToPos({0, 0}, {500, -800});
    fly->FlyToPos({9, 9}, {9, 9});  // ignored while flying
    float maxOff = 0;
    for (int i = 0; i < 120 && ref; ++i) {
        Frames(1);
        if (ref) maxOff = std::max(maxOff, std::abs(rect->anchoredPosition.x - 500));
        // Fifteen frames at 1/60 s are the first quarter second, in which the coin stays within
        // randomDistance of its start on both axes.
        if (ref && i < 15) {
            EXPECT_LE(std::abs(rect->anchoredPosition.x), fly->randomDistance + 0.01f);
            EXPECT_LE(std::abs(rect->anchoredPosition.y), fly->randomDistance + 0.01f);
        }
    }
    EXPECT_FALSE(ref) << "the coin is destroyed when it arrives";
    // At the halfway point the curves give 1 - 0.5³ = 0.875 and 0.5³ = 0.125.
    EXPECT_FLOAT_EQ(MoneyAnimation::EaseOutCubic(0.5f), 0.875f);
    EXPECT_FLOAT_EQ(MoneyAnimation::EaseInCubic(0.5f), 0.125f);
}

TEST_F(MetaTest, PulseLabelSwallowsChangesWhileRunning) {
    engine::Node* n = world->CreateNode("Pulse");
    auto* pulse = n->AddComponent<InGameMoney>();
    // The component sits alone on its node with its fields unset, so the change arrives with
    // nothing to animate.
    pulse->OnMoneyChange();
    EXPECT_FALSE(pulse->IsRunning()) << "without an animator nothing would end the pulse";
}
