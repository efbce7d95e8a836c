// How far blocks creep after the game counts them at rest, over many seeded bot games (each played
// from a fresh install to its first loss), with the bodies as shipped and with the bodies of before
// the rest tuning. It also prints what a player feels, which a tuning must leave alone: launches per
// game, score and highest value, with their standard errors.
// For tuning trials: PD_DRIFT_GAMES=N plays N games, PD_DRIFT_WORKERS=N forks N players,
// PD_DRIFT_AFTER_ONLY=1 skips the untuned run, PD_DRIFT_EXTRA_ASSETS=DIR plays the shipped run with
// DIR's files (say a changed Prefabs/Block.json or ProjectSettings.json) over the shipped ones.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/Bot.h"
#include "boot/GameSession.h"
#include "boot/RegisterAllComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "gameplay/Block.h"
#include "engine/physics/Rigidbody.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "services/ads/AdsMode.h"

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;
int EnvCount(const char* name, int fallback) {
    const char* n = std::getenv(name);
    return n && std::atoi(n) > 0 ? std::atoi(n) : fallback;
}
const int kGames = EnvCount("PD_DRIFT_GAMES", 200);
const int kWorkers = EnvCount("PD_DRIFT_WORKERS", 4);
constexpr int kMaxLaunches = 150;  // a game that has not lost by then ends there
constexpr float kSmallDrift = 0.05f;
constexpr int kMaxRestFrames = 60 * 5;  // a rest is followed until the body sleeps, at most this long

struct GameResult {
    // One per rest that lasted until the body fell asleep (or five seconds): the farthest the block
    // went meanwhile. Rests ended by a hit, a merge or the end of the game are not counted.
    std::vector<float> drifts;
    std::vector<float> quietDrifts;  // the rests during which no block in their pile was in motion
    int missed = 0;             // rests outside the lose margin that crept into it unnoticed
    int launches = 0, score = 0, maxValue = 0;
};

struct OpenRest {
    engine::Ref<Plumdrop::Block> block;
    engine::Vec3 at;
    float drift = 0;
    bool safe = false;    // rested outside the lose margin
    bool crept = false;   // and went inside it afterwards
    bool quiet = true;    // no block touching its pile was in motion meanwhile
    int frames = 0;
};

// Whether every block in b's pile (blocks touching it, and those touching them) is at rest: a
// drift then is creep, not a push passed on through the pile.
bool PileAtRest(const Plumdrop::Block* b, const std::vector<engine::Ref<Plumdrop::Block>>& blocks) {
    constexpr float kTouching = 1.3f;  // centre distance of two unit blocks side by side, turned a little
    std::vector<const Plumdrop::Block*> todo{b}, seen{b};
    while (!todo.empty()) {
        const engine::Vec3 c = todo.back()->GetCenterPosition();
        todo.pop_back();
        for (const auto& ref : blocks) {
            const Plumdrop::Block* n = ref.Get();
            if (!n || std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
            if ((n->GetCenterPosition() - c).Length() > kTouching) continue;
            if (!n->IsFree() || !n->IsStay()) return false;
            seen.push_back(n);
            todo.push_back(n);
        }
    }
    return true;
}

GameResult PlayGame(int seed, const fs::path& dir) {
    GameResult r;
    fs::remove_all(dir);
    fs::create_directories(dir);
    boot::OpenDataFolder(dir.string());
    engine::Random::Global().Seed(uint64_t(seed));
    Orvex::GameApplication::SetAdsMode(Orvex::AdsMode::Instant);
    std::vector<OpenRest> open;
    std::vector<engine::Ref<Plumdrop::Block>> measured;
    auto close = [&](OpenRest& o) {
        r.drifts.push_back(o.drift);
        if (o.quiet) r.quietDrifts.push_back(o.drift);
        if (o.safe && o.crept) ++r.missed;
    };
    {
        boot::GameSession session;
        boot::Bot bot(kMaxLaunches, uint64_t(seed));
        for (int f = 0; f < 60 * 60 * 30 && !bot.Done(); ++f) {
            bot.BeforeFrame(session.World());
            session.World().RunFrame(kFrame);
            Plumdrop::Level* level = Plumdrop::Level::FromHost();
            if (!level) continue;
            const float margin = level->LoseLineZ() + 1.0f;
            for (auto& o : open) {
                Plumdrop::Block* b = o.block.Get();
                // Hit, merged or gone: moved by the game, not creeping. Those rests are not counted.
                if (!b || !b->IsFree() || !b->IsStay()) {
                    o.block.Reset();
                    continue;
                }
                const engine::Vec3 c = b->GetCenterPosition();
                o.drift = std::max(o.drift, std::hypot(c.x - o.at.x, c.z - o.at.z));
                if (c.z < margin) o.crept = true;
                if (o.quiet && !PileAtRest(b, level->GetBlocks())) o.quiet = false;
                // Asleep, or long enough: where it ended up is its drift.
                if ((b->body && b->body->IsSleeping()) || ++o.frames > kMaxRestFrames) {
                    close(o);
                    measured.emplace_back(b);
                    o.block.Reset();
                }
            }
            std::erase_if(open, [](const OpenRest& o) { return !o.block; });
            // A measured rest ends when the block moves again; its next rest is measured anew.
            std::erase_if(measured, [](const engine::Ref<Plumdrop::Block>& m) {
                const Plumdrop::Block* b = m.Get();
                return !b || !b->IsFree() || !b->IsStay();
            });
            for (const auto& ref : level->GetBlocks()) {
                Plumdrop::Block* b = ref.Get();
                if (!b || !b->IsFree() || !b->IsStay() || b->GetValue() < 0) continue;
                if (std::any_of(open.begin(), open.end(), [&](const OpenRest& o) { return o.block.Get() == b; }) ||
                    std::any_of(measured.begin(), measured.end(), [&](const auto& m) { return m.Get() == b; }))
                    continue;
                const engine::Vec3 c = b->GetCenterPosition();
                open.push_back({b, c, 0, c.z >= margin, false, true, 0});
            }
            if (level->IsWin()) break;  // the game ends at its first loss
        }
        r.launches = bot.Launches();
        if (Plumdrop::Level* level = Plumdrop::Level::FromHost()) {
            r.score = level->GetScore();
            r.maxValue = level->GetMaxLevel();
        }
    }
    engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
    return r;
}

struct Figures {
    size_t rests = 0;
    float p50 = 0, p99 = 0, worst = 0, smallShare = 0;
    size_t quietRests = 0;
    float quietSmallShare = 0;
    int missed = 0;
    double launches = 0, score = 0, maxValue = 0;
    double launchesError = 0, scoreError = 0;  // standard errors of the two means
};

float SmallShare(const std::vector<float>& drifts) {
    if (drifts.empty()) return 0;
    return float(std::count_if(drifts.begin(), drifts.end(), [](float d) { return d < kSmallDrift; })) /
           float(drifts.size());
}

double StandardError(const std::vector<double>& v) {
    if (v.size() < 2) return 0;
    double mean = 0, sq = 0;
    for (double x : v) mean += x;
    mean /= double(v.size());
    for (double x : v) sq += (x - mean) * (x - mean);
    return std::sqrt(sq / double(v.size() - 1) / double(v.size()));
}

// Plays games seed, seed + workers, ... in a child process each worker, so a run of 200 games uses a
// few cores; the children report as JSON through a file.
Figures PlayAll(const fs::path& root, const std::vector<std::string>& assetRoots) {
    std::vector<pid_t> children;
    for (int w = 0; w < kWorkers; ++w) {
        pid_t pid = ::fork();
        if (pid == 0) {
            engine::log::SetConsoleLevel(engine::log::Level::Error);
            engine::paths::SetAssetRoots(assetRoots);
            nlohmann::json out = nlohmann::json::array();
            for (int seed = 1 + w; seed <= kGames; seed += kWorkers) {
                GameResult g = PlayGame(seed, root / ("w" + std::to_string(w)));
                out.push_back({{"drifts", g.drifts}, {"missed", g.missed}, {"launches", g.launches},
                               {"score", g.score}, {"maxValue", g.maxValue}, {"quiet", g.quietDrifts}});
            }
            std::ofstream(root / ("w" + std::to_string(w) + ".json")) << out.dump();
            std::fflush(nullptr);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);

    Figures f;
    std::vector<float> all, quiet;
    std::vector<double> launches, scores;
    int games = 0;
    for (int w = 0; w < kWorkers; ++w) {
        std::ifstream in(root / ("w" + std::to_string(w) + ".json"));
        const auto j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_array()) continue;
        for (const auto& g : j) {
            ++games;
            for (float d : g["drifts"]) all.push_back(d);
            for (float d : g["quiet"]) quiet.push_back(d);
            f.missed += g["missed"].get<int>();
            launches.push_back(g["launches"].get<int>());
            scores.push_back(g["score"].get<int>());
            f.launches += launches.back();
            f.score += scores.back();
            f.maxValue += g["maxValue"].get<int>();
        }
    }
    if (games) {
        f.launches /= games;
        f.score /= games;
        f.maxValue /= games;
    }
    f.launchesError = StandardError(launches);
    f.scoreError = StandardError(scores);
    f.quietRests = quiet.size();
    f.quietSmallShare = SmallShare(quiet);
    std::sort(all.begin(), all.end());
    f.rests = all.size();
    if (!all.empty()) {
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        f.worst = all.back();
        f.smallShare = SmallShare(all);
    }
    return f;
}

// The block template with the body values it had before the rest tuning.
fs::path UntunedAssets(const fs::path& root) {
    const fs::path dir = root / "untuned";
    fs::create_directories(dir / "Prefabs");
    auto text = engine::paths::ReadAssetText("Prefabs/Block.json");
    nlohmann::json block = nlohmann::json::parse(text.value_or("{}"), nullptr, false);
    for (auto& c : block["components"]) {
        const std::string type = c.value("type", "");
        if (type == "Rigidbody") {
            c["angularDrag"] = 0.5;
            c.erase("sleepLinearThreshold");
            c.erase("sleepAngularThreshold");
        }
        if (type == "BoxCollider") {
            c.erase("rollingFriction");
            c.erase("spinningFriction");
        }
        if (type == "Block") {  // no extra drag at rest: the body's own
            c["restDrag"] = 0.05;
            c["restAngularDrag"] = 0.5;
        }
    }
    std::ofstream(dir / "Prefabs" / "Block.json") << block.dump(1);
    nlohmann::json settings = nlohmann::json::parse(engine::paths::ReadAssetText("ProjectSettings.json").value_or("{}"), nullptr, false);
    settings["physicsSleepDelay"] = 2.0;
    settings.erase("physicsPenetrationRecovery");
    std::ofstream(dir / "ProjectSettings.json") << settings.dump(1);
    return dir;
}

Figures g_before, g_after;

void Print(const char* name, const Figures& f) {
    if (!f.rests) return;
    std::printf("%-8s %6zu rests  drift p50 %.3f  p99 %.3f  worst %.2f  under %.2f: %5.1f%% (%5.1f%% of %zu rests in a"
                " pile at rest)  crept into the margin %d  | per game: %.1f ± %.1f launches, score %.0f ± %.0f,"
                " highest value %.2f\n",
                name, f.rests, f.p50, f.p99, f.worst, kSmallDrift, 100.0 * f.smallShare, 100.0 * f.quietSmallShare,
                f.quietRests, f.missed, f.launches, f.launchesError, f.score, f.scoreError, f.maxValue);
}

void BM_RestDrift(benchmark::State& state) {
    static const bool registered = (boot::RegisterAllComponents(), true);
    (void)registered;
    const fs::path root = fs::temp_directory_path() / ("plumdrop-drift-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::vector<std::string> shipped = {PD_GEN_ASSETS_DIR, PD_ASSETS_DIR};
    engine::paths::SetAssetRoots(shipped);
    for (auto _ : state) {
        const std::string untuned = UntunedAssets(root).string();
        if (!std::getenv("PD_DRIFT_AFTER_ONLY"))
            g_before = PlayAll(root / "before", {untuned, PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
        std::vector<std::string> after = shipped;
        if (const char* extra = std::getenv("PD_DRIFT_EXTRA_ASSETS")) after.insert(after.begin(), extra);
        g_after = PlayAll(root / "after", after);
    }
    state.counters["rests"] = double(g_after.rests);
    state.counters["drift_p99"] = g_after.p99;
    state.counters["under_0.05%"] = 100.0 * g_after.smallShare;
    state.counters["quiet_under_0.05%"] = 100.0 * g_after.quietSmallShare;
    state.counters["launches/game"] = g_after.launches;
    state.counters["score/game"] = g_after.score;
    state.counters["maxValue/game"] = g_after.maxValue;
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_RestDrift)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n--- rest drift over %d seeded bot games to their first loss (target: 99%% of rests under %.2f;"
                " ± is the standard error of the mean)\n",
                kGames, kSmallDrift);
    Print("before", g_before);
    Print("after", g_after);
    return 0;
}
