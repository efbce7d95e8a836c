// Debug mode in the running game: arming, the console's commands, "set_res" arithmetic on a
// 1080x1920 screen, the HUD hooks, the episode commands and bad console lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/Label.h"
#include "services/Logger.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "storage/OfflineData.h"
#include "tests/e2e/PlaySession.h"
#include "ui/HUDView.h"
#include "ui/MetaController.h"
#include "ui/UIManager.h"

namespace fs = std::filesystem;
using engine::console::LogBuffer;
using engine::console::LogType;

namespace {

// Every test gets its own PlaySession, whose data folder Dir() returns. The command registry and
// log buffer are process-wide, so they don't belong to the session. Tests call EnableDebugMode
// themselves before the first Run, because Run goes through the terminal that arming puts under
// the GameManager node.
class DebugConsole : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing comes before the session is built: the arming test reads commands by position
        // from index 0, so leftovers from an earlier test would shift them.
        engine::console::CommandRegistry::Shared().Clear();
        play_ = std::make_unique<pdtest::PlaySession>(5, Orvex::AdsMode::Instant, "debug");
        // Tests use the result of Hud() without a null check, so setup runs frames until both the
        // level and the HUD exist.
        ASSERT_TRUE(RunUntil([] { return Plumdrop::Level::FromHost() && Hud(); }));
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
    }
    void TearDown() override {
        // The session goes first and the registry is emptied after it, so nothing in the game is
        // still running when its commands vanish.
        play_.reset();
        engine::console::CommandRegistry::Shared().Clear();
    }
    static HUDView* Hud() {
        UIManager* ui = UIManager::Instance();
        return ui ? ui->GetActiveView<HUDView>(UILayer::FOREGROUND) : nullptr;
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) { return play_->RunUntil(done, maxFrames); }
    void Frames(int n) { play_->Frames(n); }
    bool Run(const std::string& line) { return gm->GetTerminal()->RunCommandLine(line); }
    // Needs at least one entry in the log, since the index is Size() - 1.
    const engine::console::LogEntry& Last() { return LogBuffer::Shared().At(LogBuffer::Shared().Size() - 1); }
    engine::Vec2 Screen() { return play_->World().GetInput().ScreenSize(); }
    const fs::path& Dir() const { return play_->Dir(); }

    std::unique_ptr<pdtest::PlaySession> play_;
    // Borrowed, not owned: fetched again in each SetUp.
    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(DebugConsole, ArmingTwiceRegistersOnceAndShowsTheDebugButton) {
    HUDView* hud = Hud();
    ASSERT_TRUE(hud->btnDebug);
    EXPECT_FALSE(hud->btnDebug->ActiveSelf());
    gm->EnableDebugMode();
    gm->EnableDebugMode();
    EXPECT_TRUE(gm->IsDebugMode());
    EXPECT_TRUE(Orvex::GameApplication::Instance()->AdsTurnedOff());
    int terminals = 0;
    // The comparison adds 1 for a child with that name and 0 otherwise.
    for (engine::Node* child : gm->GetNode()->Children()) terminals += child->Name() == "Terminal";
    EXPECT_EQ(terminals, 1);
    ASSERT_NE(gm->GetTerminal(), nullptr);
    EXPECT_EQ(gm->GetTerminal()->GetNode()->Parent(), gm->GetNode());

    const std::vector<std::string> first10 = {"goto",     "next",      "prev",     "reset",    "clear_save",
                                              "whoami",   "set_res",   "reset_res", "hide_hud", "show_hud"};
    const auto& cmds = engine::console::CommandRegistry::Shared().Commands();
    // Stops the test here if commands are missing, before the loop can index past the end.
    ASSERT_GE(cmds.size(), first10.size());
    for (size_t i = 0; i < first10.size(); ++i) {
        EXPECT_EQ(cmds[i].name, first10[i]);
        // Holds in both directions: a command with arguments needs a hint, and one without must
        // have none.
        EXPECT_EQ(cmds[i].hint.empty(), cmds[i].maxArgs == 0) << "commands with arguments show their form";
    }
    EXPECT_EQ(cmds[0].minArgs, 1);
    EXPECT_EQ(cmds[0].maxArgs, 2);
    // Index 6 is "set_res", which takes exactly two arguments; index 0, "goto", takes one or two.
    EXPECT_EQ(cmds[6].minArgs, 2);
    EXPECT_EQ(cmds[6].maxArgs, 2);
    EXPECT_EQ(cmds[6].help, "Set resolution");
    EXPECT_TRUE(hud->btnDebug->ActiveSelf());

    // Log lines of the game reach the console by type.
    Orvex::Logger::Warning("a warning from the game", "[Test]");
    Frames(1);
    EXPECT_EQ(Last().type, LogType::Warning);
    EXPECT_EQ(Last().message, "[Test] a warning from the game");

    // The previous entry was a Warning, so the ShellMessage type proves that whoami logged a line
    // of its own, although its text is empty.
    Run("whoami");
    EXPECT_EQ(Last().type, LogType::ShellMessage);
    EXPECT_EQ(Last().message, "");
}

TEST_F(DebugConsole, SetResolutionKeepsItsArithmeticOnA1080x1920Screen) {
    gm->EnableDebugMode();
    // The sizes in the table are worked out from this screen, so any other size ends the test at
    // once.
    ASSERT_EQ(Screen().x, 1080);
    ASSERT_EQ(Screen().y, 1920);
    struct Case {
        std::string line;
        float w, h;
        float forced;
    };
    // Cases share one session and run in order, each starting from the state the last one left.
    // The screen's ratio is 1080/1920 = 0.5625. For 3/4 = 0.75 the width stays and the height
    // becomes 1080/0.75 = 1440; for 1/2 the height stays and the width becomes 1920*0.5 = 960.
    // That 960 also shows the sum starts from the original screen: from the 1440 of the case
    // before it would be 720. A forced ratio of -1 means none is in force.
    const std::vector<Case> cases = {
        {"set_res 9 16", 1080, 1920, -1},   // the screen's own ratio: nothing
        {"set_res 3 4", 1080, 1440, 0.75f},  // wider
        {"set_res 1 2", 960, 1920, 0.5f},    // narrower
        {"set_res 9 16", 1080, 1920, -1},   // back to the screen's own
        {"set_res 3 4", 1080, 1440, 0.75f},
        {"reset_res", 1080, 1920, -1},
        {"set_res 3 0", 1080, 1920, -1},  // refused: nothing changes
        {"set_res 0 4", 1080, 1920, -1},
        {"set_res nan 1", 1080, 1920, -1},
        {"set_res 1e39 1", 1080, 1920, -1},
        {"set_res 1 100000", 1080, 1920, -1},
        {"set_res 3", 1080, 1920, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Run(c.line);
        EXPECT_EQ(Screen().x, c.w);
        EXPECT_EQ(Screen().y, c.h);
        EXPECT_FLOAT_EQ(gm->debugScreenRatio, c.forced);
    }
    // After all the changes the recorded original is still the real screen, not one of the forced
    // sizes.
    EXPECT_EQ(gm->originalScreenWidth, 1080);
    EXPECT_EQ(gm->originalScreenHeight, 1920);
    EXPECT_FLOAT_EQ(gm->originalScreenRatio, 0.5625f);
    Run("set_res 3 0");
    EXPECT_EQ(Last().type, LogType::Error);
}

TEST_F(DebugConsole, ResetResolutionBeforeAnySetDoesNothing) {
    gm->EnableDebugMode();
    Run("reset_res");
    // The original is recorded by set_res, so with none run it still has its unset value of -1.
    EXPECT_FLOAT_EQ(gm->originalScreenRatio, -1.0f);
    EXPECT_EQ(Screen().y, 1920);
}

TEST_F(DebugConsole, HudHooksHideAndShowTheHud) {
    gm->EnableDebugMode();
    HUDView* hud = Hud();
    engine::Node* tutorial = hud->objTutorial.Get();
    // The tutorial may be on or off at this point, so its state is kept and show_hud must bring
    // back the same one.
    const bool tutorialWasOn = tutorial->ActiveSelf();
    Run("hide_hud");
    EXPECT_FALSE(hud->IsHudVisible());
    EXPECT_FALSE(hud->txtScore->GetNode()->ActiveInHierarchy());
    EXPECT_FALSE(tutorial->ActiveInHierarchy());
    // The debug button is exempt from hiding, which leaves a way into the debug view while the HUD
    // is off.
    EXPECT_TRUE(hud->btnDebug->ActiveInHierarchy());
    Run("show_hud");
    EXPECT_TRUE(hud->txtScore->GetNode()->ActiveInHierarchy());
    EXPECT_EQ(tutorial->ActiveSelf(), tutorialWasOn);
    EXPECT_FALSE(hud->objLevelUp->ActiveSelf()) << "what was hidden before stays hidden";
    hud->ToggleVisibility();
    EXPECT_FALSE(hud->IsHudVisible());
    hud->ToggleVisibility();
    EXPECT_TRUE(hud->IsHudVisible());
}

TEST_F(DebugConsole, EpisodeCommandsLoadPackagedBoards) {
    gm->EnableDebugMode();
    Plumdrop::Level* level = Plumdrop::Level::FromHost();
    // Boards run from 1 to 20, so 0 and 21 are the nearest values outside. The others are a word
    // for a number, a missing argument, and an argument to a command that takes none.
    for (const char* bad : {"goto 0", "goto 21", "goto x", "goto", "next 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Run(bad));
        EXPECT_EQ(Last().type, LogType::Error);
    }
    // 0 is no board's number: none of the refused lines selected one.
    EXPECT_EQ(gm->DebugBoard(), 0);
    EXPECT_TRUE(Run("goto 3"));
    // Loading takes frames, so the score is read only once the blocks are there and the level is
    // ready to aim.
    ASSERT_TRUE(RunUntil([&] { return level->GetBlocks().size() >= 4 && level->GetState() == Plumdrop::Level::State::AIM; }));
    EXPECT_EQ(gm->DebugBoard(), 3);
    const int score3 = level->GetScore();
    EXPECT_EQ(score3, 0) << "a packaged board starts a game at 0";
    EXPECT_EQ(Orvex::OfflineData::GetString("OFFLINE_LEVEL_SAVE"), "") << "the saved board is cleared";
    Run("next");
    EXPECT_EQ(gm->DebugBoard(), 4);
    // From 4, two steps back give 3 and then 2.
    Run("prev");
    Run("prev");
    EXPECT_EQ(gm->DebugBoard(), 2);
    // The ends join up: next from 20 gives 1, and prev from 1 gives 20.
    Run("goto 20");
    Run("next");
    EXPECT_EQ(gm->DebugBoard(), 1);
    Run("prev");
    EXPECT_EQ(gm->DebugBoard(), 20);
    // The second argument is accepted and has no effect: board 3 loads as before.
    Run("goto 3 extra");
    ASSERT_TRUE(RunUntil([&] { return level->GetBlocks().size() >= 4 && level->GetState() == Plumdrop::Level::State::AIM; }));
    EXPECT_EQ(level->GetScore(), score3);
}

TEST_F(DebugConsole, MoneyCommandsChangeTheBalance) {
    gm->EnableDebugMode();
    ASSERT_NE(MetaController::Instance(), nullptr);
    Run("money");
    EXPECT_EQ(Last().message, "money: 0");
    Run("add_money 250");
    EXPECT_EQ(MetaController::Instance()->Money(), 250);
    // 250 - 1000 would be -750; the balance stops at 0.
    Run("add_money -1000");
    EXPECT_EQ(MetaController::Instance()->Money(), 0);
    // This is the largest 32-bit signed value, so adding 5 more must leave it there instead of
    // wrapping to a negative balance.
    Run("add_money 2147483647");
    Run("add_money 5");
    EXPECT_EQ(MetaController::Instance()->Money(), 2147483647);
    EXPECT_FALSE(Run("add_money lots"));
    EXPECT_EQ(Last().type, LogType::Error);
}

TEST_F(DebugConsole, BadLinesGiveOneErrorAndKeepTheLogBounded) {
    gm->EnableDebugMode();
    // In order: empty, only spaces, an unclosed quote, a very long word, bytes that are not valid
    // UTF-8, a number too large for a float, an unknown command and one argument too many.
    const std::vector<std::string> lines = {"",           "     ",          "set_res \"3 4",
                                            std::string(10000, 'q'), "\xff\xfe\xfd", "set_res 1e40 1",
                                            "unknown_cmd", "set_res 1 2 3"};
    // 80 rounds of 8 lines make 640 runs, meant to push the log past its capacity.
    for (int round = 0; round < 80; ++round)
        for (const auto& line : lines) Run(line);
    Frames(2);
    // Tests for equality, so the log has to be full: if kCapacity grows beyond what these runs
    // log, the number of rounds must grow too.
    EXPECT_EQ(LogBuffer::Shared().Size(), LogBuffer::kCapacity);
    EXPECT_EQ(Screen().y, 1920);
    EXPECT_EQ(gm->debugScreenRatio, -1.0f);
}

TEST_F(DebugConsole, ResetAndClearSaveEmptyTheSavedData) {
    gm->EnableDebugMode();
    // Two separate stores are filled: the money key in OfflineData and an episode record in
    // game.bin. clear_save empties only game.bin, which is why 77 is still there after it, while
    // reset removes the key as well.
    Orvex::OfflineData::SetInt("SAVE_MONEY", 77);
    gm->savedEpisodeHashes.push_back({1, 2, 3, 4, true});
    gm->SaveData();
    EXPECT_TRUE(Run("clear_save"));
    EXPECT_EQ(fs::file_size(Dir() / "game.bin"), 4u);
    EXPECT_EQ(Orvex::OfflineData::GetInt("SAVE_MONEY"), 77);
    EXPECT_TRUE(Run("reset"));
    EXPECT_FALSE(Orvex::OfflineData::ContainsKey("SAVE_MONEY"));
    EXPECT_EQ(fs::file_size(Dir() / "game.bin"), 4u);
}
