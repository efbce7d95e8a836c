// The real game binary on its own data folder: where it goes, and what a clean exit leaves there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/TempPath.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kGame = fs::path(PD_GEN_ASSETS_DIR).parent_path() / "bin" / "plumdrop";

// Runs the game with `args` in `cwd` and the given environment changes ("NAME=value", or "NAME" alone
// to remove it); its exit status.
int RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd) {
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        bool replaced = false;
        for (const auto& change : env) {
            const std::string name = change.substr(0, change.find('='));
            replaced = replaced || kv.rfind(name + "=", 0) == 0;
        }
        if (!replaced) envStore.push_back(kv);
    }
    for (const auto& change : env)
        if (change.find('=') != std::string::npos) envStore.push_back(change);
    envStore.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore = {kGame.string()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path before = fs::current_path();
    fs::current_path(cwd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argStore[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    fs::current_path(before);
    if (rc != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        dir_ = pd::test::TestTempPath("plumdrop-datafolder");
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "cwd");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// A relative XDG_DATA_HOME is ignored: the data goes to ~/.local/share, not under the current folder.
// After the clean exit the store is one file, with no journal or index beside it.
TEST_F(DataFolder, RelativeXdgIsIgnoredAndACleanExitLeavesOnlyTheStore) {
    const std::vector<std::string> args = {"--headless", "--bot", "6", "--seed", "5", "--frame-time", "0.02"};
    ASSERT_EQ(RunGame(args, {"XDG_DATA_HOME=share", "HOME=" + (dir_ / "home").string()}, dir_ / "cwd"), 0);
    const fs::path data = dir_ / "home" / ".local" / "share" / "plumdrop";
    EXPECT_TRUE(fs::exists(data / "store.db"));
    EXPECT_FALSE(fs::exists(dir_ / "cwd" / "share"));
    EXPECT_FALSE(fs::exists(data / "store.db-wal"));
    EXPECT_FALSE(fs::exists(data / "store.db-shm"));
}

}  // namespace
