// plumdrop-leveltool: plays board N (seeded by N) headless with the bot for some launches, lets it
// settle, and writes it through the level's own board writer.
//   plumdrop-leveltool --out assets/Levels [--first 0] [--last 20] [--launches 10]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "boot/Bot.h"
#include "boot/GameSession.h"
#include "boot/RegisterAllComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "gameplay/Level.h"
#include "storage/OfflineData.h"

namespace fs = std::filesystem;
using Plumdrop::Level;

namespace {

// Plays each board in a fresh game session with the bot and keeps the first attempt that passes
// the checks. main calls PlayBoard until an attempt reports no problem or the tries run out, then
// writes its text to the output folder. PlayBoard launches blocks, waits for rest, clears a
// crowded line, drops the waiting block, has the level save itself and reads that file back for
// Check. A board that fails is counted and the next one is still played.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMinBlocks = 4;
constexpr int kMinDistinctValues = 2;

// An empty problem marks a usable board. text can be filled even when problem is set, so test
// problem first.
struct Attempt {
    std::string text;  // the board as the level wrote it
    std::string problem;
    nlohmann::json summary;
};

void Frames(engine::World& world, int n) {
    for (int i = 0; i < n; ++i) world.RunFrame(kFrame);
}

// Skips empty references and the block still waiting to be launched. One other block that is not
// free, or moves or turns too fast, makes the board unsettled; a board without blocks counts as
// settled.
bool Settled(const Level& level) {
    for (const auto& ref : level.GetBlocks()) {
        const Plumdrop::Block* b = ref.Get();
        if (!b || b == level.GetActiveBlock()) continue;
        const Plumdrop::BlockData d = b->GetBlockData();
        const auto speed = [](engine::Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
        if (!b->IsFree() || speed(d.velocity) > 0.05f || speed(d.angleVelocity) > 0.1f) return false;
    }
    return true;
}

// Returns the first problem found, or an empty string for a usable board.
std::string Check(const Plumdrop::LevelData& board, float loseZ, float startZ) {
    if (int(board.listsBlocks.size()) < kMinBlocks) return "too few blocks";
    std::set<int> values;
    for (const auto& b : board.listsBlocks) {
        values.insert(b.level);
        // Written as negated comparisons so that a NaN position fails too; a plain z < loseZ + 1
        // would be false for NaN and let it through.
        if (!(b.pos.z >= loseZ + 1.0f) || !(b.pos.z > startZ)) return "a block rests inside the lose margin";
        if (!std::isfinite(b.pos.y) || b.pos.y < -1.0f) return "a block left the board";
    }
    if (int(values.size()) < kMinDistinctValues) return "all blocks have one value";
    if (board.score != 0) return "a starting board scores 0";
    return {};
}

Attempt PlayBoard(int n, int launches, uint64_t seed, const fs::path& work) {
    Attempt a;
    // Each attempt starts from an emptied folder, so no save from an earlier try carries over.
    fs::remove_all(work);
    fs::create_directories(work);
    boot::OpenDataFolder(work.string());
    // An empty saved board, so play starts from nothing rather than from a packaged board.
    Orvex::OfflineData::SetString("OFFLINE_LEVEL_SAVE", R"({"levelID":0,"score":0,"listsBlocks":[]})");
    // Seeded before the session is built, so draws from the global generator during start-up
    // follow the seed as well.
    engine::Random::Global().Seed(seed);

    boot::GameSession session;
    engine::World& world = session.World();

    boot::Bot bot(launches, seed);
    // Stops after 36000 frames, ten minutes of game time, if the bot never finishes. The bot acts
    // before each frame so that the frame sees its input.
    for (int f = 0; f < 60 * 600 && !bot.Done(); ++f) {
        bot.BeforeFrame(world);
        world.RunFrame(kFrame);
    }
    a.summary = bot.Summary();
    Level* level = Level::FromHost();
    if (!level) {
        a.problem = "no level came up";
        return a;
    }
    // Waits at most 1200 frames, 20 seconds of game time. Running out is not an error here; the
    // final positions are judged by Check.
    for (int f = 0; f < 60 * 20 && !(Settled(*level) && level->CanLaunch()); ++f) world.RunFrame(kFrame);
    // A lost or crowded line is cleared the way continuing a game clears it.
    const float loseZ = level->LoseLineZ();
    // The 1.5 margin is wider than the 1.0 that Check demands, so blocks close to failing are
    // cleared as well.
    bool crowded = level->IsWin();
    for (const auto& ref : level->GetBlocks())
        if (const Plumdrop::Block* b = ref.Get(); b && b != level->GetActiveBlock())
            crowded = crowded || b->GetCenterPosition().z < loseZ + 1.5f;
    if (crowded) {
        level->OnContinuePlay();
        Frames(world, 2);
    }
    // The block waiting at the start point is not part of an opening board.
    if (Plumdrop::Block* active = level->GetActiveBlock()) {
        // Taken out of the level's list before its node is destroyed, so the level does not go on
        // listing a block that is gone.
        level->RemoveBlock(active);
        world.Destroy(active->GetNode());
        Frames(world, 1);
    }
    a.summary["finalScore"] = level->GetScore();
    a.summary["maxLevel"] = level->GetMaxLevel();
    // Without a start point this stands far below the board, so the start test in Check does not
    // reject a block.
    const float startZ = level->blockStartPoint ? level->blockStartPoint->Position().z : -1e9f;

    const fs::path cwd = fs::current_path();
    // The save call takes only a number and its file is read back from under work, so the working
    // directory moves there first. It is shared by the whole process and is put back right after.
    fs::current_path(work);
    level->SaveLevelDataToJson(n);
    fs::current_path(cwd);
    // Board 0 is Level.txt and board 3 is Level_3.txt.
    const fs::path written = work / Level::LEVELPATH / (n == 0 ? "Level.txt" : "Level_" + std::to_string(n) + ".txt");
    std::ifstream in(written, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    a.text = ss.str();

    auto board = Plumdrop::board::FromJson(a.text, written.string());
    // A starting board begins a new game: its blocks, not the points the bot made laying them out.
    if (board) {
        board->score = 0;
        // Written out again from the parsed board, so the text carries the zeroed score.
        a.text = Plumdrop::board::ToJson(*board);
    }
    // The read-back test comes first because the later ones dereference board.
    if (!board) a.problem = "the written board does not read back";
    else if (board->levelID != n) a.problem = "wrong levelID";
    else a.problem = Check(*board, loseZ, startZ);
    a.summary["blocks"] = board ? int(board->listsBlocks.size()) : 0;
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Plays and writes the packaged starting boards"};
    std::string out = "assets/Levels";
    int first = 0, last = Level::TotalLevel, launches = 10, tries = 4;
    app.add_option("--out", out, "folder of the packaged boards");
    app.add_option("--first", first, "first board number")->check(CLI::Range(0, Level::TotalLevel));
    // The last board is included, so the defaults cover 0 to TotalLevel. If first is above last,
    // no board is played and the exit code is 0.
    app.add_option("--last", last, "last board number")->check(CLI::Range(0, Level::TotalLevel));
    app.add_option("--launches", launches, "launches per board")->check(CLI::Range(1, 200));
    app.add_option("--tries", tries, "attempts per board before giving up")->check(CLI::Range(1, 20));
    CLI11_PARSE(app, argc, argv);

    engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
    boot::RegisterAllComponents();
    // Made absolute up front, so a relative --out does not depend on PlayBoard's changes of
    // working directory.
    const fs::path outDir = fs::absolute(out);
    // The process id keeps runs at the same time out of each other's folders.
    const fs::path work = fs::temp_directory_path() / ("plumdrop-leveltool-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(outDir, ec);

    int failures = 0;
    for (int n = first; n <= last; ++n) {
        Attempt a;
        // With the defaults, board 9 on its second try (t = 1) plays 10 + 2 + 3 = 15 launches with
        // seed 9001. At most 20 tries are allowed, so seeds of different boards never meet.
        for (int t = 0; t < tries; ++t) {
            // Seeded by the board number; boards differ in length, later tries play longer.
            a = PlayBoard(n, launches + n % 7 + 3 * t, uint64_t(n) * 1000 + uint64_t(t), work / std::to_string(n));
            if (a.problem.empty()) break;
        }
        // Cuts the leading "Levels/" by length, since outDir already stands for that folder; the
        // packaged path must begin with it.
        const std::string name = Level::PackagedBoardPath(n).substr(std::string("Levels/").size()) + ".json";
        if (!a.problem.empty()) {
            std::fprintf(stderr, "board %d: %s %s\n", n, a.problem.c_str(), a.summary.dump().c_str());
            ++failures;
            continue;
        }
        std::ofstream f(outDir / name, std::ios::binary | std::ios::trunc);
        f << a.text;
        // Also catches a file that did not open, because writing to an unopened stream sets its
        // failure state.
        if (!f) {
            std::fprintf(stderr, "board %d: cannot write %s\n", n, (outDir / name).c_str());
            ++failures;
            continue;
        }
        std::printf("%s %s\n", name.c_str(), a.summary.dump().c_str());
    }
    fs::remove_all(work, ec);
    return failures ? 1 : 0;
}
