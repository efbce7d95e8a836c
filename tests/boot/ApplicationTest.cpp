// The executable as a desktop runs it: quit signals in every mode, no display, no sound card, and what
// the command line says about a bad number.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/KeyValueStore.h"
#include "engine/core/Paths.h"
#include "tests/support/TempPath.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string ReadAll(const fs::path& p) { return engine::paths::ReadFile(p.string()).value_or(""); }

// One run of the game: its own data folder, its standard error in a file, a chosen environment.
class GameRun {
public:
    GameRun(const fs::path& dir, std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env)
        : dir_(dir) {
        fs::create_directories(dir_ / "data");
        args.insert(args.begin(), {PD_GAME_EXE, "--data-dir", (dir_ / "data").string()});
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "PLUMDROP_AUDIO_DRIVER", "AUDIODEV"})
                ::unsetenv(v);
            for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            std::freopen((dir_ / "stderr.txt").c_str(), "w", stderr);
            std::freopen((dir_ / "stdout.txt").c_str(), "w", stdout);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~GameRun() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until the game's log holds `text`; false after `seconds`.
    bool WaitForLog(const std::string& text, double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (ReadAll(dir_ / "data" / "plumdrop.log").find(text) != std::string::npos) return true;
            if (Exited(0)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // True once the process has ended (within `seconds`); its status is then in Status().
    bool Exited(double seconds) {
        if (reaped_) return true;
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        do {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) return reaped_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < end);
        return false;
    }
    int ExitCode() const { return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    void Signal(int sig) const { ::kill(pid_, sig); }
    std::string Stderr() const { return ReadAll(dir_ / "stderr.txt"); }
    std::string Log() const { return ReadAll(dir_ / "data" / "plumdrop.log"); }
    fs::path Store() const { return dir_ / "data" / "store.db"; }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

class Application : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = pd::test::TestTempPath("plumdrop-app");
        fs::remove_all(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(Application, QuitSignalsEndEveryModeCleanlyWithTheBoardSaved) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        int signal;
        bool quietPoint;  // no bot launching: the board is at rest when the signal comes
        int settleMs;     // until the first block is up for aiming (a window runs in real time)
    };
    const std::vector<Case> cases = {
        {"headless", {"--headless"}, {}, SIGTERM, true, 500},
        {"headless bot", {"--headless", "--bot", "100000"}, {}, SIGINT, false, 500},
        {"window", {"--frames", "100000000"}, {{"SDL_VIDEODRIVER", "offscreen"}}, SIGTERM, true, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run(dir_ / c.name, c.args, c.env);
        ASSERT_TRUE(run.WaitForLog("start-up done", 60)) << run.Stderr();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.settleMs));
        auto sent = Clock::now();
        run.Signal(c.signal);
        ASSERT_TRUE(run.Exited(10)) << "still running 10 s after the signal";
        const double took = std::chrono::duration<double>(Clock::now() - sent).count();
        EXPECT_LT(took, 5.0);  // prompt, with room for a loaded machine; a hang runs into the 10 s above
        EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
        const std::string log = run.Log();
        EXPECT_NE(log.find(c.signal == SIGINT ? "SIGINT: quitting" : "SIGTERM: quitting"), std::string::npos);
        EXPECT_NE(log.find("bye"), std::string::npos);
        EXPECT_FALSE(fs::exists(run.Store().string() + "-wal"));
        auto store = engine::KeyValueStore::Open(run.Store().string());
        EXPECT_TRUE(store->IsPersistent());
        const std::string board = store->GetString("OFFLINE_LEVEL_SAVE", "");
        EXPECT_NE(board.find("listsBlocks"), std::string::npos) << board;
        if (c.quietPoint) {
            EXPECT_NE(log.find("board saved on pause"), std::string::npos);
        }
    }
}

TEST_F(Application, WithoutADisplayAPlayersRunSaysSoAndPictureRunsDrawOffscreen) {
    {
        GameRun run(dir_ / "play", {}, {{"DISPLAY", ":97"}});
        ASSERT_TRUE(run.Exited(30));
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_EQ(run.Stderr(), "no display found; run with --headless for a run without a window\n");
    }
    {
        GameRun run(dir_ / "none", {}, {});
        ASSERT_TRUE(run.Exited(30));
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_EQ(run.Stderr(), "no display found; run with --headless for a run without a window\n");
    }
    {
        // A run of a few frames may draw unseen, and a sound card that is not there costs one line.
        const fs::path shot = dir_ / "shot.png";
        GameRun run(dir_ / "frames", {"--frames", "3", "--screenshot", shot.string()},
                {{"DISPLAY", ":97"}, {"PLUMDROP_AUDIO_DRIVER", "alsa"}, {"AUDIODEV", "plumdrop-no-such-device"}});
        ASSERT_TRUE(run.Exited(60));
        EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
        EXPECT_TRUE(fs::exists(shot));
        const std::string err = run.Stderr();
        EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
        const size_t line = err.find("no audio device; sound off");
        ASSERT_NE(line, std::string::npos) << err;
        EXPECT_EQ(err.find("no audio device", line + 1), std::string::npos) << err;
    }
}

TEST_F(Application, ABadFrameCountIsAnsweredInWords) {
    for (const char* bad : {"abc", "-3", "1e3", "99999999999"}) {
        GameRun run(dir_ / "frames", {"--headless", "--frames", bad}, {});
        ASSERT_TRUE(run.Exited(30));
        EXPECT_NE(run.ExitCode(), 0);
        EXPECT_NE(run.Stderr().find("--frames: a whole number of frames is expected"), std::string::npos)
            << bad << ": " << run.Stderr();
    }
}

// "nan" passes a plain range check; a folder without assets would open on a blank screen.
TEST_F(Application, ABadNumberOrAssetsFolderIsRefusedBeforeTheGameStarts) {
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--frame-time", "nan"}, "--frame-time: a number from"},
        {{"--frame-time", "inf"}, "--frame-time: a number from"},
        {{"--frame-time", "0.5"}, "--frame-time: Value 0.5 not in range"},
        {{"--bot", "5", "--bot-skill", "nan"}, "--bot-skill: a number from"},
        {{"--bot", "5", "--bot-skill", "abc"}, "--bot-skill: a number from"},
        {{"--assets", "/nonexistent-assets"}, "--assets: /nonexistent-assets holds no game assets"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        GameRun run(dir_ / "bad", args, {});
        ASSERT_TRUE(run.Exited(30));
        EXPECT_NE(run.ExitCode(), 0) << c.said;
        EXPECT_NE(run.Stderr().find(c.said), std::string::npos) << c.said << ": " << run.Stderr();
    }
}

// "--screenshot writes the last frame", however the run ends: a script that quits, a bot that has
// made its launches.
TEST_F(Application, ARunThatEndsOnItsOwnLeavesTheLastFramesPicture) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "quit.txt") << "5 quit\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"script", {"--script", (dir_ / "quit.txt").string()}},
        {"bot", {"--bot", "2", "--ads", "instant"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path shot = dir_ / (std::string(c.name) + ".png");
        std::vector<std::string> args = {"--headless", "--frame-time", "0.0166667", "--screenshot", shot.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        GameRun run(dir_ / c.name, args, {});
        ASSERT_TRUE(run.Exited(60));
        EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
        EXPECT_TRUE(fs::exists(shot)) << run.Stderr();
    }
}

// A script's taps land on the same buttons whether the run draws pictures or not, and a script that
// names its screen is played on that screen.
TEST_F(Application, AScriptTapsTheSameButtonWithOrWithoutPictures) {
    const struct {
        const char* name;
        const char* script;
        bool picture;
    } cases[] = {
        {"plain", "260 tap 50 48\n300 quit\n", false},
        {"picture", "260 tap 50 48\n300 quit\n", true},
        {"named-screen", "screen 1080 1920\n260 tap 100 96\n300 quit\n", false},
    };
    for (const auto& c : cases) {
        const fs::path dir = dir_ / c.name;
        fs::create_directories(dir);
        std::ofstream(dir / "gear.txt") << c.script;
        std::vector<std::string> args = {"--headless", "--frame-time", "0.0166667", "--script",
                                         (dir / "gear.txt").string(), "--dump-state", (dir / "state.json").string()};
        if (c.picture) args.insert(args.end(), {"--screenshot", (dir / "shot.png").string()});
        GameRun run(dir / "run", args, {});
        ASSERT_TRUE(run.Exited(60)) << c.name;
        EXPECT_EQ(run.ExitCode(), 0) << c.name << ": " << run.Stderr();
        EXPECT_NE(ReadAll(dir / "state.json").find("\"SettingView\""), std::string::npos)
            << c.name << ": the tap on the gear did not open the settings";
    }
}

}  // namespace
