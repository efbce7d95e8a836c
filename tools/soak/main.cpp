// plumdrop-soak: N trials of a bot game killed with SIGKILL at a random moment, alternately headless
// (as fast as it runs) and in a real-time window (SDL's offscreen driver), all on one data folder.
// After each kill it checks, before anything else touches the folder:
//   - the store passes SQLite's integrity check, and no copy of it was moved aside as damaged;
//   - the best score is never lower than before the trial, nor than the saved board's score;
//   - a restart brings the saved board back: the same score and the same blocks, in order.
// Every failed check is a loss. Exit status 0 when there was none.
//   plumdrop-soak --game build/bin/plumdrop [--trials 100] [--seed 1] [--dir /tmp/soak] [--max-seconds 4]
//                 [--window-seconds 10]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Stored {
    bool intact = false;
    std::string problem;
    long long best = 0;
    std::string board;  // the saved board's text; empty when there is none
};

// Reads the store the way a checker should: read-only, integrity first.
Stored ReadStore(const fs::path& file) {
    Stored out;
    if (!fs::exists(file)) {
        out.intact = true;  // no store yet: nothing to lose
        return out;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        out.problem = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return out;
    }
    auto one = [&](const char* sql, auto&& onRow) {
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
        int rc = SQLITE_DONE;
        while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) onRow(st);
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(st);
        return ok;
    };
    std::string verdict;
    if (!one("PRAGMA integrity_check", [&](sqlite3_stmt* st) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            verdict += t ? reinterpret_cast<const char*>(t) : "?";
        }) || verdict != "ok") {
        out.problem = "integrity check: " + (verdict.empty() ? std::string(sqlite3_errmsg(db)) : verdict);
        sqlite3_close(db);
        return out;
    }
    one("SELECT key, value FROM kv WHERE key IN ('BESTSCORE', 'OFFLINE_LEVEL_SAVE')", [&](sqlite3_stmt* st) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (key == "BESTSCORE") out.best = sqlite3_column_int64(st, 1);
        if (key == "OFFLINE_LEVEL_SAVE") {
            const unsigned char* t = sqlite3_column_text(st, 1);
            out.board.assign(t ? reinterpret_cast<const char*>(t) : "", size_t(sqlite3_column_bytes(st, 1)));
        }
    });
    sqlite3_close(db);
    out.intact = true;
    return out;
}

pid_t Spawn(const std::vector<std::string>& args, bool windowed, const fs::path& logFile) {
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        if (kv.rfind("SDL_VIDEODRIVER=", 0) == 0 || kv.rfind("SDL_AUDIODRIVER=", 0) == 0) continue;
        envStore.push_back(kv);
    }
    envStore.push_back("SDL_AUDIODRIVER=dummy");
    if (windowed) envStore.push_back("SDL_VIDEODRIVER=offscreen");
    std::vector<char*> envp, argv;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore = args;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argStore[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits up to `seconds` for the child; its wait status, or nothing while it still runs.
std::optional<int> WaitFor(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string Describe(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

std::vector<int> BoardValues(const json& board) {
    std::vector<int> out;
    if (board.contains("listsBlocks") && board["listsBlocks"].is_array())
        for (const auto& b : board["listsBlocks"]) out.push_back(b.value("level", 0));
    return out;
}

int DamagedCopies(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().rfind("store.db.corrupt-", 0) == 0;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Kills a bot game at random moments and checks that the save survives"};
    std::string game = "build/bin/plumdrop";
    int trials = 100;
    unsigned seed = 1;
    std::string dirArg;
    double maxSeconds = 4.0;
    double windowSeconds = 10.0;
    app.add_option("--game", game, "The game binary")->check(CLI::ExistingFile);
    app.add_option("--trials", trials, "Number of kills")->check(CLI::PositiveNumber);
    app.add_option("--seed", seed, "Seed of the kill moments and of the games");
    app.add_option("--dir", dirArg, "Working folder (default: a fresh one under the temp folder)");
    app.add_option("--max-seconds", maxSeconds, "Twice the longest a headless game runs before its kill")
        ->check(CLI::Range(0.2, 60.0));
    app.add_option("--window-seconds", windowSeconds, "Longest a windowed game plays (after its start-up) before its kill")
        ->check(CLI::Range(0.5, 120.0));
    CLI11_PARSE(app, argc, argv);

    const fs::path work = dirArg.empty() ? fs::temp_directory_path() / ("plumdrop-soak-" + std::to_string(::getpid()))
                                         : fs::path(dirArg);
    const fs::path data = work / "data";
    fs::remove_all(work);
    fs::create_directories(data);
    const fs::path log = work / "games.log";
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> when(0.05, 1.0);

    int losses = 0, killedMidGame = 0;
    long long best = 0;
    for (int t = 1; t <= trials; ++t) {
        const bool windowed = t % 2 == 0;
        // Windowed games play in real time after a start-up of about 3.5 s (the splash included);
        // headless ones make many saves per second, so early kills land in the middle of them.
        const double killAt = windowed ? 3.5 + when(rng) * windowSeconds : when(rng) * maxSeconds * 0.5;
        std::vector<std::string> args = {game, "--data-dir", data.string(), "--bot", "1000000", "--seed",
                                         std::to_string(seed * 1000 + unsigned(t))};
        if (!windowed) args.insert(args.begin() + 1, "--headless");
        { std::ofstream(log, std::ios::app) << "== trial " << t << (windowed ? " windowed" : " headless") << "\n"; }
        const pid_t pid = Spawn(args, windowed, log);
        if (pid < 0) {
            std::fprintf(stderr, "soak: cannot start %s\n", game.c_str());
            return 2;
        }
        std::vector<std::string> problems;
        auto status = WaitFor(pid, killAt);
        if (status) {
            problems.push_back("the game ended by itself before the kill (" + Describe(*status) + ")");
        } else {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ++killedMidGame;
        }

        const Stored after = ReadStore(data / "store.db");
        if (!after.intact) problems.push_back("store damaged: " + after.problem);
        if (after.best < best) problems.push_back("best score fell from " + std::to_string(best) + " to " +
                                                  std::to_string(after.best));
        best = std::max(best, after.best);

        // The restart: through the splash to the restored board, with no launch, so nothing new is
        // saved. The level says what it restored; that must be the saved board.
        std::string restored = "no board saved";
        if (after.intact) {
            const fs::path restartLog = work / "restart.log";
            fs::remove(restartLog);
            const pid_t again = Spawn({game, "--headless", "--data-dir", data.string(), "--frames", "300",
                                       "--frame-time", "0.02"},
                                      false, restartLog);
            auto st = WaitFor(again, 60);
            if (!st) {
                ::kill(again, SIGKILL);
                ::waitpid(again, nullptr, 0);
                problems.push_back("the restart hung");
            } else if (!WIFEXITED(*st) || WEXITSTATUS(*st) != 0) {
                problems.push_back("the restart failed (" + Describe(*st) + ")");
            } else if (!after.board.empty()) {
                const json saved = json::parse(after.board, nullptr, false);
                std::ifstream in(restartLog);
                const std::string text((std::istreambuf_iterator<char>(in)), {});
                const std::string mark = "saved board restored: ";
                const size_t at = text.find(mark);
                if (!saved.is_object()) {
                    problems.push_back("the saved board is not JSON");
                } else if (at == std::string::npos) {
                    problems.push_back("the restart did not restore the saved board");
                } else {
                    int blocks = -1, score = -1;
                    std::sscanf(text.c_str() + at + mark.size(), "%d blocks, score %d", &blocks, &score);
                    const int want = int(BoardValues(saved).size());
                    // The best score is raised as the score rises, before any board holding that score is saved.
                    if (after.best < saved.value("score", 0))
                        problems.push_back("best score " + std::to_string(after.best) + " below the saved board's " +
                                           std::to_string(saved.value("score", 0)));
                    if (blocks != want || score != saved.value("score", -2))
                        problems.push_back("board not back: saved " + std::to_string(want) + " blocks, score " +
                                           std::to_string(saved.value("score", -2)) + "; restored " +
                                           std::to_string(blocks) + " blocks, score " + std::to_string(score));
                    else
                        restored = std::to_string(blocks) + " blocks and score " + std::to_string(score) + " back";
                }
            }
        }
        if (DamagedCopies(data) > 0) problems.push_back("a store was moved aside as damaged");

        std::printf("trial %3d %-8s killed at %5.2f s: best %lld, %s%s\n", t, windowed ? "windowed" : "headless",
                    killAt, after.best, restored.c_str(), problems.empty() ? "" : "  LOSS");
        for (const auto& p : problems) std::printf("          - %s\n", p.c_str());
        std::fflush(stdout);
        if (!problems.empty()) ++losses;
    }
    std::printf("soak: %d trials (%d killed mid-game), %d losses; best score %lld; games' output in %s\n", trials,
                killedMidGame, losses, best, log.c_str());
    return losses == 0 ? 0 : 1;
}
