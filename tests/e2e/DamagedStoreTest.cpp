// A player's store edited by hand or damaged: the game starts on it, shows sane values and plays on.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/store/KeyValueStore.h"
#include "gameplay/Block.h"
#include "gameplay/Level.h"
#include "storage/SaveDataClass.h"
#include "tests/e2e/PlaySession.h"

namespace {

using pdtest::PlaySession;

std::string Label(PlaySession& s, const std::string& view, const std::string& name, int nth = 0) {
    const auto ui = s.Ui();
    for (const auto& l : ui["labels"])
        if (l["view"] == view && l["name"] == name && nth-- == 0) return l["text"].get<std::string>();
    return "<not on screen>";
}

// A negative count shows as 0 and takes the offer's gift as from 0; a count at the integer's top
// keeps it rather than wrapping below zero.
TEST(DamagedStore, PowerCountsOutOfRangeStayUsable) {
    constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
    for (const bool heartAtTop : {false, true}) {
        SCOPED_TRACE(heartAtTop ? "heart at the top" : "bomb at the top");
        PlaySession s(heartAtTop ? 5 : 6, Orvex::AdsMode::Instant, "damaged-counts");
        auto& store = engine::KeyValueStore::Default();
        store.SetInt(std::string(SaveDataClass::SAVE_BOMB_NUMBER), heartAtTop ? -3 : kTop);
        store.SetInt(std::string(SaveDataClass::SAVE_HEART_NUMBER), heartAtTop ? kTop : -3);
        ASSERT_TRUE(s.WaitForAim());
        s.Drawn(2);
        EXPECT_EQ(Label(s, "HUDView", "Count", 0), heartAtTop ? "0" : std::to_string(kTop));
        EXPECT_EQ(Label(s, "HUDView", "Count", 1), heartAtTop ? std::to_string(kTop) : "0");

        // The empty power's button does nothing.
        ASSERT_TRUE(s.Tap("HUDView", heartAtTop ? "BtnBomb" : "BtnHeart"));
        s.Frames(2);
        EXPECT_FALSE(PlaySession::Board()->IsInPower());

        s.OpenOffer();
        ASSERT_TRUE(s.TapWhenReady("NewEmojiView", "BtnWatch"));
        ASSERT_TRUE(s.RunUntil([&] { return !s.ViewOpen("NewEmojiView"); }));
        const int32_t low = heartAtTop ? SaveDataClass::GetPowerBomb() : SaveDataClass::GetPowerHeart();
        const int32_t top = heartAtTop ? SaveDataClass::GetPowerHeart() : SaveDataClass::GetPowerBomb();
        EXPECT_EQ(top, kTop);
        EXPECT_TRUE(low == 0 || low == 2) << low;  // the gift went to one of the two
        if (low == 2) {
            ASSERT_TRUE(s.WaitForAim());
            ASSERT_TRUE(s.Tap("HUDView", heartAtTop ? "BtnBomb" : "BtnHeart"));
            s.Frames(2);
            EXPECT_TRUE(PlaySession::Board()->IsInPower());
        }
    }
}

}  // namespace
