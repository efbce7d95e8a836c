// Record and replay through the game executable itself, headless with a fixed frame time: a replay
// ends in the recorded run's state byte for byte, and so does a second run of the same seed and script.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/TempPath.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = pd::test::TempPath("plumdrop-replay-test");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the game headless with `args`; its exit code (-1 when it could not run).
    int Game(std::vector<std::string> args) {
        args.insert(args.begin(), {PD_GAME_EXE, "--headless"});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string log = (dir_ / "game.out").string();
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        pid_t pid = 0;
        const int err = posix_spawn(&pid, PD_GAME_EXE, &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (err != 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    std::string Data(const std::string& name) { return (dir_ / name).string(); }
    std::string Out() { return Slurp(dir_ / "game.out"); }

    fs::path dir_;
};

TEST_F(Replay, ARecordedBotGameReplaysToTheSameState) {
    ASSERT_EQ(Game({"--bot", "100", "--seed", "9", "--frame-time", "0.0166667", "--data-dir", Data("played"),
                    "--record", Data("game.rec"), "--dump-state", Data("played.json")}),
              0)
        << Out();
    const std::string recording = Slurp(dir_ / "game.rec");
    EXPECT_NE(recording.find("seed 9\n"), std::string::npos) << recording.substr(0, 200);
    EXPECT_NE(recording.find("frame-time 0.0166667\n"), std::string::npos);

    // The replay gets nothing but the recording: seed, frame time, screen and adverts come from it.
    ASSERT_EQ(Game({"--replay", Data("game.rec"), "--record", Data("again.rec"), "--dump-state",
                    Data("replayed.json")}),
              0)
        << Out();
    const std::string played = Slurp(dir_ / "played.json");
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(Slurp(dir_ / "replayed.json"), played);
    // Played back, the game receives exactly the recorded input again.
    EXPECT_EQ(Slurp(dir_ / "again.rec"), recording);
}

TEST_F(Replay, ARecordedTourOfTapsAndTypingReplaysToTheSameState) {
    // The settings tour taps buttons and types a console command into the debug view.
    const std::string tour = std::string(PD_TEST_DATA_DIR) + "/settings-tour.txt";
    ASSERT_EQ(Game({"--script", tour, "--seed", "3", "--ads", "instant", "--frame-time", "0.0166667", "--data-dir",
                    Data("tour"), "--record", Data("tour.rec"), "--dump-state", Data("toured.json")}),
              0)
        << Out();
    EXPECT_NE(Slurp(dir_ / "tour.rec").find(" type set_res 3 4\n"), std::string::npos);
    // The debug view shows the log, and the log names the data folder: replay in one of the same name.
    fs::remove_all(dir_ / "tour");
    ASSERT_EQ(Game({"--replay", Data("tour.rec"), "--data-dir", Data("tour"), "--dump-state", Data("replayed.json")}),
              0)
        << Out();
    const std::string toured = Slurp(dir_ / "toured.json");
    ASSERT_FALSE(toured.empty());
    EXPECT_EQ(Slurp(dir_ / "replayed.json"), toured);
}

TEST_F(Replay, TheSameSeedAndScriptEndTheSameTwiceAndTheirRecordingReplays) {
    // Six launches across the board, a back key and a pause in between.
    std::ofstream(dir_ / "launches.txt") << "# six launches\n"
                                         << "90 press 540 1440\n91 drag 200 1440\n92 release 200 1440\n"
                                         << "150 press 540 1440\n151 drag 900 1440\n152 release 900 1440\n"
                                         << "210 press 540 1440\n211 release 540 1440\n"
                                         << "215 back\n230 pause\n260 resume\n"
                                         << "270 press 540 1440\n271 drag 330 1440\n272 release 330 1440\n"
                                         << "330 press 500 1440\n331 drag 760 1440\n332 release 760 1440\n"
                                         << "390 press 540 1440\n391 drag 610 1440\n392 release 610 1440\n"
                                         << "600 quit\n";
    for (const char* run : {"first", "second"})
        ASSERT_EQ(Game({"--script", Data("launches.txt"), "--seed", "4", "--frame-time", "0.02", "--data-dir",
                        Data(run), "--dump-state", Data(std::string(run) + ".json"), "--record",
                        Data(std::string(run) + ".rec")}),
                  0)
            << Out();
    const std::string first = Slurp(dir_ / "first.json");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Slurp(dir_ / "second.json"), first);
    EXPECT_EQ(Slurp(dir_ / "second.rec"), Slurp(dir_ / "first.rec"));

    // The recording of a scripted run replays to the same state too.
    ASSERT_EQ(Game({"--replay", Data("first.rec"), "--dump-state", Data("replayed.json")}), 0) << Out();
    EXPECT_EQ(Slurp(dir_ / "replayed.json"), first);
}

}  // namespace
