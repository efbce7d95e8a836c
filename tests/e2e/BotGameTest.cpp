// A whole game, headless and in-process: the real start-up, the bot playing through pointer events,
// then a second start on the same data folder and store, which must bring the saved board back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "boot/Bot.h"
#include "boot/GameSession.h"
#include "boot/StateDump.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "gameplay/BlockData.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "services/ads/AdsMode.h"
#include "storage/OfflineData.h"
#include "tests/e2e/PlaySession.h"
#include "ui/UIManager.h"
#include "engine/core/Node.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class BotGame : public ::testing::Test {
protected:
    // As the executable runs its bot: a bot cannot watch an advert. Each test opens the folder and
    // seeds the game for itself.
    pdtest::PlayEnvironment env_{"e2e", 0, Orvex::AdsMode::Instant};
    const fs::path& dir_ = env_.Dir();
};

TEST_F(BotGame, SeededBotMergesAndARestartRestoresTheSavedBoard) {
    boot::OpenDataFolder(dir_.string());
    engine::Random::Global().Seed(42);
    std::string saved;
    {
        boot::GameSession s;
        boot::Bot bot(14);
        for (int f = 0; f < 60 * 120 && !bot.Done(); ++f) {
            bot.BeforeFrame(s.World());
            s.World().RunFrame(kFrame);
        }
        const nlohmann::json summary = bot.Summary();
        ASSERT_TRUE(bot.Done()) << summary.dump();
        EXPECT_EQ(summary["stop"], "launches made") << summary.dump();
        EXPECT_EQ(summary["launches"], 14);
        EXPECT_GT(summary["merges"].get<int>(), 0) << summary.dump();
        EXPECT_GT(summary["score"].get<int>(), 0);

        const fs::path dump = dir_ / "state.json";
        ASSERT_TRUE(boot::WriteStateDump(s.World(), dump.string()));
        std::ifstream in(dump);
        const nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(state.is_object());
        EXPECT_EQ(state["score"], summary["score"]);
        EXPECT_EQ(state["state"], "AIM");
        EXPECT_FALSE(state["blocks"].empty());

        // Entering AIM saved the board; that is what a restart must bring back.
        saved = Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE", "");
    }
    const auto board = Plumdrop::board::FromJson(saved, "saved board");
    ASSERT_TRUE(board.has_value()) << saved;
    ASSERT_FALSE(board->listsBlocks.empty());

    // A fresh world on the same folder, reading the store back from its file.
    boot::OpenDataFolder(dir_.string());
    engine::Random::Global().Seed(7);
    boot::GameSession s;
    Plumdrop::Level* level = nullptr;
    for (int f = 0; f < 60 * 10; ++f) {
        s.World().RunFrame(kFrame);
        level = Plumdrop::Level::FromHost();
        if (level && level->GetScore() == board->score && level->GetBlocks().size() >= board->listsBlocks.size()) break;
    }
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetScore(), board->score);
    const auto& blocks = level->GetBlocks();
    ASSERT_GE(blocks.size(), board->listsBlocks.size());
    for (size_t i = 0; i < board->listsBlocks.size(); ++i) {
        const Plumdrop::BlockData& want = board->listsBlocks[i];
        const Plumdrop::Block* got = blocks[i].Get();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->GetValue(), want.level) << "block " << i;
        const Plumdrop::BlockData now = got->GetBlockData();
        // A few physics steps may have run since the restore.
        EXPECT_NEAR(now.pos.x, want.pos.x, 0.5f) << "block " << i;
        EXPECT_NEAR(now.pos.z, want.pos.z, 0.5f) << "block " << i;
    }
}

TEST_F(BotGame, ALessSkilledBotMissesMatchesAndTakesLonger) {
    nlohmann::json played[2];
    const float skills[2] = {1.0f, 0.0f};
    for (int i = 0; i < 2; ++i) {
        const fs::path dir = dir_ / std::to_string(i);
        fs::create_directories(dir);
        boot::OpenDataFolder(dir.string());
        engine::Random::Global().Seed(5);
        boot::GameSession s;
        boot::Bot bot(16, 5, skills[i]);
        for (int f = 0; f < 60 * 120 && !bot.Done(); ++f) {
            bot.BeforeFrame(s.World());
            s.World().RunFrame(kFrame);
        }
        played[i] = bot.Summary();
        ASSERT_EQ(played[i]["stop"], "launches made") << played[i].dump();
        EXPECT_EQ(played[i]["skill"], skills[i]);
    }
    EXPECT_LT(played[1]["aimedAtEqual"].get<int>(), played[0]["aimedAtEqual"].get<int>()) << played[1].dump();
    EXPECT_GT(played[1]["seconds"].get<double>(), played[0]["seconds"].get<double>()) << played[1].dump();
    // Out-of-range skills are held to 0..1.
    EXPECT_EQ(boot::Bot(1, 1, 7.0f).Summary()["skill"], 1.0);
    EXPECT_EQ(boot::Bot(1, 1, -2.0f).Summary()["skill"], 0.0);
}

TEST_F(BotGame, FirstStartLoadsOneOfThePackagedBoards) {
    boot::OpenDataFolder(dir_.string());  // empty store: no saved board
    engine::Random::Global().Seed(3);
    boot::GameSession s;
    Plumdrop::Level* level = nullptr;
    for (int f = 0; f < 60 * 10; ++f) {
        s.World().RunFrame(kFrame);
        level = Plumdrop::Level::FromHost();
        if (level && level->GetBlocks().size() >= 4) break;
    }
    ASSERT_NE(level, nullptr);
    // A new game starts at 0, and nothing has been stored as best.
    EXPECT_EQ(level->GetScore(), 0);
    EXPECT_FALSE(Orvex::OfflineData::ContainsKey("BESTSCORE"));
    EXPECT_GE(level->GetBlocks().size(), 4u);
    EXPECT_GT(level->GetMaxLevel(), 0);
}

// The bot answers every view by tapping its buttons: offers are skipped and losses continued through
// the end view's rewarded button (instant adverts), so a long game goes on to its last launch.
TEST_F(BotGame, OffersAndLossesAreAnsweredByTaps) {
    boot::OpenDataFolder(dir_.string());
    engine::Random::Global().Seed(5);
    Orvex::GameApplication::SetAdsMode(Orvex::AdsMode::Instant);
    boot::GameSession s;
    boot::Bot bot(200);
    // Two losses at least: from the 50th and the 120th launch on, blocks go out slowly until one
    // stops at the line.
    float speed = 0;
    for (int f = 0; f < 60 * 60 * 10 && !bot.Done(); ++f) {
        if (auto* level = Plumdrop::Level::FromHost()) {
            const bool slow = (bot.Launches() >= 50 && bot.Losses() == 0) || (bot.Launches() >= 120 && bot.Losses() == 1);
            if (slow && speed == 0) {
                speed = level->launchSpeed;
                level->launchSpeed = 1.0f;
            } else if (!slow && speed != 0) {
                level->launchSpeed = speed;
                speed = 0;
            }
        }
        bot.BeforeFrame(s.World());
        s.World().RunFrame(kFrame);
    }
    const nlohmann::json summary = bot.Summary();
    EXPECT_TRUE(bot.Done()) << summary.dump();
    EXPECT_FALSE(bot.Failed()) << summary.dump();
    EXPECT_EQ(summary["launches"], 200) << summary.dump();
    EXPECT_GE(summary["losses"].get<int>(), 2) << summary.dump();
    EXPECT_EQ(bot.Taps().value("WinView", 0), summary["losses"].get<int>()) << summary.dump();
    EXPECT_GT(bot.Taps().value("NewEmojiView", 0), 0) << summary.dump();
    Orvex::GameApplication::SetAdsMode(Orvex::AdsMode::Normal);
}

// A game that stops answering ends the bot's run as a failure instead of hanging it.
TEST_F(BotGame, AViewThatNeverClosesEndsTheRunAsAFailure) {
    boot::OpenDataFolder(dir_.string());
    engine::Random::Global().Seed(5);
    boot::GameSession s;
    boot::Bot bot(50);
    bool pushed = false;
    for (int f = 0; f < boot::Bot::kMaxWaitFrames * 3 && !bot.Done(); ++f) {
        auto* level = Plumdrop::Level::FromHost();
        if (!pushed && level && level->CanLaunch() && UIManager::Instance()) {
            // A prompt with nothing to press: its template has the card but no buttons.
            UIManager::Instance()->PushView("UI/Views/ATTView", UILayer::OVERLAY, [](UIView* v) {
                if (auto* card = v->GetNode()->FindChild("Card"))
                    if (auto* ok = card->FindChild("BtnOk")) ok->SetActive(false);
            });
            pushed = true;
        }
        bot.BeforeFrame(s.World());
        s.World().RunFrame(kFrame);
    }
    EXPECT_TRUE(bot.Done());
    EXPECT_TRUE(bot.Failed()) << bot.Summary().dump();
    EXPECT_NE(bot.Summary()["stop"].get<std::string>().find("ATTView"), std::string::npos) << bot.Summary().dump();
}

}  // namespace
