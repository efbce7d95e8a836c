// The closing table of `make bench`: every figure beside its baseline measured in the same run, with
// the ratio and the goal. Start-up, memory and the bot are measured here on real processes (the game
// and the bare window program, started alike); the physics step, the HUD frame and the allocations come
// from the JSON the benchmark executables just wrote. Figures are printed, never asserted.
//
//   bench-table [--runs N] [--json DIR]
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

// Runs the game and a bare window program as child processes, reads finished benchmark JSON, and
// prints both as tables. Runner starts one process at a time and turns its exit status, resource
// usage, mark file and output into a Run; BenchResults indexes the JSON by executable and
// benchmark name. main collects samples from good runs, reduces them to medians and builds the
// rows that PrintTable aligns. A figure that could not be measured travels as NaN or an empty
// optional and ends up as a dash, so one failed part does not stop the rest.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Seconds on the monotonic clock, which wall-clock adjustments do not move. Start subtracts such a
// reading from the times in the mark file, so the children must stamp absolute seconds of the same
// clock.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Takes a copy because it sorts. An even count averages the middle two, so {3, 1, 10, 2} gives
// 2.5; an empty list gives NaN, which the formatters print as a dash.
double Median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// What one child process left behind. The measurements count only when ok is set; a process that
// could not be started leaves all the defaults.
struct Run {
    bool ok = false;
    double wall = 0;      // start to exit
    double cpu = 0;       // user + system, every thread
    double peakMiB = 0;   // peak resident set
    std::map<std::string, double> marks;  // seconds after the start
    std::string out;      // what it printed
};

// Describes one child. The first argument is also the path to execute, and it is not looked up in
// PATH. Without a killAfterMark the child has to exit by itself within the timeout, given in
// seconds.
struct Launch {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;  // set ("" value: removed)
    std::string killAfterMark;  // stop the process once this mark is stamped
    double timeout = 30;
};

// Starts children one after another on a shared scratch folder. The mark and output files have
// fixed names there, so two Start calls must not overlap.
class Runner {
public:
    explicit Runner(fs::path scratch) : scratch_(std::move(scratch)) { fs::create_directories(scratch_); }

    // Builds the environment and arguments, spawns the child, polls until it is reaped, and then
    // reads its files. Blocks for the whole life of the child.
    Run Start(const Launch& l) {
        Run r;
        const fs::path marks = scratch_ / "marks.txt", out = scratch_ / "out.txt";
        // The mark file is removed so that marks of the previous run cannot stop or feed this one.
        // The output file needs no such step, as it is truncated on opening.
        fs::remove(marks);
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            std::string key = kv.substr(0, kv.find('='));
            // Inherited variables that the launch sets or removes are dropped here, so no name
            // appears twice with two values. The mark path is always replaced, since it is
            // appended below.
            bool replaced = key == "PLUMDROP_MARKS";
            for (const auto& [k, v] : l.env) replaced |= key == k;
            if (!replaced) envStore.push_back(kv);
        }
        // An empty value was dropped above and is not added back, which removes the variable:
        // DISPLAY set to "" leaves the child without any DISPLAY.
        for (const auto& [k, v] : l.env)
            if (!v.empty()) envStore.push_back(k + "=" + v);
        envStore.push_back("PLUMDROP_MARKS=" + marks.string());
        std::vector<char*> envp, argv;
        // These pointers lead into the strings of envStore, so the list must be complete by now; a
        // later push_back could move the strings and leave the pointers dangling.
        for (auto& s : envStore) envp.push_back(s.data());
        envp.push_back(nullptr);
        // A copy, because argv needs writable char pointers and the launch is const.
        std::vector<std::string> args = l.args;
        for (auto& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Standard output goes to a file, not a pipe, so a talkative child cannot block on a full
        // pipe while the loop below waits for it to end.
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // Taken just before the spawn, so process creation and loading count towards each mark and
        // the wall time.
        const double t0 = Now();
        int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        // posix_spawn returns its error code and does not rely on errno, hence strerror(rc).
        if (rc != 0) {
            std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(rc));
            return r;
        }
        int status = 0;
        rusage ru{};
        bool killed = false;
        for (;;) {
            // Does not block, so the timeout and the awaited mark can be checked between polls.
            // wait4 also hands over the resource usage of this very child, where getrusage would
            // add up all children reaped so far.
            pid_t w = wait4(pid, &status, WNOHANG, &ru);
            if (w == pid) break;
            const double t = Now() - t0;
            // The signal is sent once; the loop then goes on until the killed child is reaped, so
            // no zombie stays behind and its usage is still collected.
            if (!killed && (t > l.timeout || (!l.killAfterMark.empty() && HasMark(marks, l.killAfterMark)))) {
                kill(pid, SIGKILL);
                killed = true;
            }
            // The pause keeps the poll from taking a whole core from the measured process. It also
            // means wall can read about a millisecond long.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        r.wall = Now() - t0;
        r.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
        // Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB.
        r.peakMiB = double(ru.ru_maxrss) / 1024.0;
        std::ifstream mf(marks);
        std::string name;
        double at = 0;
        // The first stamp of a name wins. A mark at 1000.75 for a child started at 1000.50 is
        // stored as 0.25 s.
        while (mf >> name >> at)
            if (!r.marks.count(name)) r.marks[name] = at - t0;
        std::ifstream of(out);
        std::stringstream ss;
        ss << of.rdbuf();
        r.out = ss.str();
        // A killed child is good if the awaited mark was written, and one killed by the timeout
        // without it is not. A child that ended by itself must have exited with 0.
        r.ok = killed ? (!l.killAfterMark.empty() && r.marks.count(l.killAfterMark))
                      : (WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return r;
    }

    const fs::path& Scratch() const { return scratch_; }

private:
    // Reads the whole file again on each poll. The space after the name is part of the match, so
    // "board" does not match a "board-ready" line.
    static bool HasMark(const fs::path& file, const std::string& name) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (line.compare(0, name.size() + 1, name + " ") == 0) return true;
        return false;
    }
    fs::path scratch_;
};

// A port on the loopback that refuses connections: bound once, then closed.
int DeadPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 9;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// Benchmark JSON: real time of a named run (in its own unit, converted to us) and its counters, by
// "<executable>:<family>/<arguments>" (two executables may hold families of one name).
struct BenchResults {
    std::map<std::string, nlohmann::json> runs;

    // A missing folder, a file that is not valid JSON and a run that reported an error are passed
    // over, so their figures show as dashes. Aggregate entries are skipped too; of repeated runs
    // with the same key, the last one read stays.
    void Load(const fs::path& dir) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (e.path().extension() != ".json") continue;
            std::ifstream in(e.path());
            nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
            if (j.is_discarded() || !j.contains("benchmarks")) continue;
            for (const auto& b : j["benchmarks"])
                if (b.value("run_type", "") == "iteration" && !b.value("error_occurred", false))
                    runs[e.path().stem().string() + ":" + Key(b.value("name", ""))] = b;
        }
    }
    // "BM_GameStep/10/min_time:1.000" -> "BM_GameStep/10": the family and its arguments.
    static std::string Key(const std::string& name) {
        std::string key, part;
        std::stringstream ss(name);
        while (std::getline(ss, part, '/')) {
            // Settings such as "min_time:1.000" are recognised by their colon, so an argument
            // registered with a name, like "n:10", would be dropped as well.
            if (part.find(':') != std::string::npos || part == "manual_time" || part == "real_time") continue;
            key += (key.empty() ? "" : "/") + part;
        }
        return key;
    }
    // 1500 ns gives 1.5, 2 ms gives 2000, and a time already in us passes unchanged. An unknown
    // run gives nullopt, not zero.
    std::optional<double> Us(const std::string& name) const {
        auto it = runs.find(name);
        if (it == runs.end()) return std::nullopt;
        double t = it->second.value("real_time", NAN);
        const std::string unit = it->second.value("time_unit", "ns");
        if (unit == "ns") t /= 1000;
        if (unit == "ms") t *= 1000;
        if (unit == "s") t *= 1e6;
        return t;
    }
    // Nothing is returned for a missing run or counter, so a missing allocation count cannot pass
    // for the zero that is the goal.
    std::optional<double> Counter(const std::string& name, const std::string& counter) const {
        auto it = runs.find(name);
        if (it == runs.end() || !it->second.contains(counter)) return std::nullopt;
        return it->second[counter].get<double>();
    }
};

// ---- printing

std::string Fmt(double v, const char* unit, int decimals = 3) {
    if (std::isnan(v)) return "—";
    char b[64];
    std::snprintf(b, sizeof b, "%.*f %s", decimals, v, unit);
    return b;
}
std::string Signed(double v, const char* unit) {
    if (std::isnan(v)) return "—";
    char b[64];
    std::snprintf(b, sizeof b, "%+.3f %s", v, unit);
    return b;
}
// 0.45 against 0.30 gives "1.50x". A baseline of zero or less gives a dash, which also avoids the
// division.
std::string Ratio(double a, double b) {
    if (std::isnan(a) || std::isnan(b) || b <= 0) return "—";
    char s[32];
    std::snprintf(s, sizeof s, "%.2fx", a / b);
    return s;
}

struct Row {
    std::string figure, now, baseline, ratio, goal, met;
};

void PrintTable(const std::vector<Row>& rows) {
    const char* head[] = {"Figure", "Now", "Baseline in the same run", "Ratio", "Goal", "Met"};
    size_t w[6] = {};
    auto width = [](const std::string& s) {
        size_t n = 0;  // count UTF-8 code points, so the dashes line up
        // Continuation bytes have 10 as their top bits and are not counted: "≤ 1.3x" has 8 bytes
        // but is 6 columns wide.
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    };
    for (int i = 0; i < 6; ++i) w[i] = std::strlen(head[i]);
    for (const Row& r : rows) {
        const std::string* c[] = {&r.figure, &r.now, &r.baseline, &r.ratio, &r.goal, &r.met};
        for (int i = 0; i < 6; ++i) w[i] = std::max(w[i], width(*c[i]));
    }
    auto line = [&](const std::string* c[6]) {
        std::printf("|");
        // The padding is printed as an empty string with a computed field width, because a width
        // on the text itself would count bytes and shift cells that hold "≤" or "—".
        for (int i = 0; i < 6; ++i) std::printf(" %s%*s |", c[i]->c_str(), int(w[i] - width(*c[i])), "");
        std::printf("\n");
    };
    std::string hs[6];
    const std::string* hp[6];
    for (int i = 0; i < 6; ++i) hp[i] = &(hs[i] = head[i]);
    line(hp);
    std::printf("|");
    // Two more dashes than the column width, for the space on either side of each cell.
    for (int i = 0; i < 6; ++i) std::printf("%s|", std::string(w[i] + 2, '-').c_str());
    std::printf("\n");
    for (const Row& r : rows) {
        const std::string* c[] = {&r.figure, &r.now, &r.baseline, &r.ratio, &r.goal, &r.met};
        line(c);
    }
}

// Comparisons with NaN are false, so without the known flag a figure that was not measured would
// read "no" and not a dash.
const char* Met(bool known, bool met) { return !known ? "—" : met ? "yes" : "no"; }

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    fs::path jsonDir = fs::path(PD_BUILD_DIR) / "bench";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // At least one run is made, even for "--runs 0" or text that atoi turns into 0. An option
        // without its value falls through to the usage message.
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--json" && i + 1 < argc) jsonDir = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--json DIR]\n", argv[0]);
            return 2;
        }
    }
    const std::string game = PD_GAME_EXE, bare = PD_BARE_WINDOW_EXE;
    Runner runner(fs::temp_directory_path() / ("plumdrop-bench-table-" + std::to_string(getpid())));
    // Shared by all windowed launches, so those measured find the folder the warm-up has already
    // filled. Each bot seed gets a folder of its own.
    const fs::path data = runner.Scratch() / "data";
    const std::string dead = "http://127.0.0.1:" + std::to_string(DeadPort());
    // Both programs draw through SDL's offscreen driver (EGL on Mesa), display or not.
    const std::vector<std::pair<std::string, std::string>> screen = {
        {"SDL_VIDEODRIVER", "offscreen"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    auto with = [&](std::vector<std::pair<std::string, std::string>> extra) {
        auto e = screen;
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    };

    const Launch bareFrame{{bare}, screen, "", 30};
    const Launch gameFrame{{game, "--frames", "1", "--data-dir", data.string()}, screen, "", 30};
    // No frame limit here: the game runs until Start sees the board-ready mark and kills it, which
    // is the expected end of this launch.
    const Launch gameReady{{game, "--data-dir", data.string()}, screen, "board-ready", 30};
    const Launch gameReadyDead{{game, "--data-dir", data.string()}, with({{"PLUMDROP_API_URL", dead}}), "board-ready", 30};

    std::printf("\n== start-up: %d runs of each, alternating (medians)\n", runs);
    std::fflush(stdout);
    runner.Start(bareFrame);  // warm the page cache and the data folder
    runner.Start(gameFrame);
    std::vector<double> bareFirst, bareRss, gameFirst, gameRss, gameExit, bareExit, ready, readyDead, splash, splashDead;
    std::vector<double> bareCpu, gameCpu;
    int failures = 0;
    // The four launches take turns, so a slow spell of the machine falls on game and baseline
    // alike and not on one whole series.
    for (int i = 0; i < runs; ++i) {
        Run b = runner.Start(bareFrame);
        Run g = runner.Start(gameFrame);
        Run r = runner.Start(gameReady);
        Run d = runner.Start(gameReadyDead);
        for (const Run* x : {&b, &g, &r, &d}) failures += !x->ok;
        if (b.ok && b.marks.count("first-frame")) {
            bareFirst.push_back(b.marks["first-frame"]);
            bareRss.push_back(b.peakMiB);
            bareExit.push_back(b.wall);
            bareCpu.push_back(b.cpu);
        }
        if (g.ok && g.marks.count("first-frame")) {
            gameFirst.push_back(g.marks["first-frame"]);
            gameRss.push_back(g.peakMiB);
            gameExit.push_back(g.wall);
            gameCpu.push_back(g.cpu);
        }
        // A run that lacks either splash mark counts as having no splash, so its whole start-up
        // time is held against the goal.
        auto splashOf = [](Run& x) {
            return x.marks.count("splash-shown") && x.marks.count("splash-hidden")
                       ? x.marks["splash-hidden"] - x.marks["splash-shown"]
                       : 0.0;
        };
        if (r.ok) {
            ready.push_back(r.marks["board-ready"]);
            splash.push_back(splashOf(r));
        }
        if (d.ok) {
            readyDead.push_back(d.marks["board-ready"]);
            splashDead.push_back(splashOf(d));
        }
    }
    if (failures) std::printf("   %d of %d runs failed or did not report (left out)\n", failures, runs * 4);

    std::printf("== headless bot: --bot 200, seeds 1-5\n");
    std::fflush(stdout);
    std::vector<double> botSpeed, botCpuSpeed, botWallOverCpu;
    for (int seed = 1; seed <= 5; ++seed) {
        const fs::path dir = runner.Scratch() / ("bot" + std::to_string(seed));
        // The bot inherits the environment as it is, waits for no mark and may take up to 300 s.
        Run r = runner.Start({{game, "--headless", "--bot", "200", "--seed", std::to_string(seed), "--data-dir", dir.string()},
                              {},
                              "",
                              300});
        // The summary is expected on the first line of output; later lines are ignored. Without a
        // newline the whole output is parsed.
        nlohmann::json j = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')), nullptr, false);
        if (!r.ok || j.is_discarded() || !j.contains("seconds")) {
            std::printf("   seed %d: no summary\n", seed);
            continue;
        }
        const double sim = j["seconds"].get<double>();
        // 600 game seconds in 0.5 s of wall time make 1200x. The floor on CPU time in the next
        // lines prevents a division by zero.
        botSpeed.push_back(sim / r.wall);
        botCpuSpeed.push_back(sim / std::max(1e-6, r.cpu));
        botWallOverCpu.push_back(r.wall / std::max(1e-6, r.cpu));
        std::printf("   seed %d: %.1f game s in %.3f s wall, %.3f s CPU: %.0fx real time\n", seed, sim, r.wall, r.cpu,
                    sim / r.wall);
    }

    BenchResults bench;
    bench.Load(jsonDir);

    const double bf = Median(bareFirst), gf = Median(gameFirst), br = Median(bareRss), gr = Median(gameRss);
    const double rd = Median(ready), rdd = Median(readyDead), sp = Median(splash), spd = Median(splashDead);
    std::vector<Row> rows;
    // The sum is NaN as soon as either median is, so one test covers both. With a bare window at
    // 0.200 s, 0.250 s meets the goal and 0.270 s does not.
    rows.push_back({"process start → first frame (`--frames 1`)", Fmt(gf, "s"), "bare SDL2 + OpenGL window " + Fmt(bf, "s"),
                    Ratio(gf, bf), "≤ 1.3x", Met(!std::isnan(gf + bf), gf <= 1.3 * bf)});
    rows.push_back({"process start → exit (`--frames 1`)", Fmt(Median(gameExit), "s"),
                    "bare window " + Fmt(Median(bareExit), "s"), Ratio(Median(gameExit), Median(bareExit)), "—", "—"});
    rows.push_back({"CPU time of that run (all threads)", Fmt(Median(gameCpu), "s"),
                    "bare window " + Fmt(Median(bareCpu), "s"), Ratio(Median(gameCpu), Median(bareCpu)), "—", "—"});
    rows.push_back({"peak RSS at the first frame", Fmt(gr, "MiB", 0), "bare window " + Fmt(br, "MiB", 0), Ratio(gr, br),
                    "≤ 1.3x", Met(!std::isnan(gr + br), gr <= 1.3 * br)});
    // The ratio column holds a difference here: ready at 2.4 s with a 2.2 s splash prints "+0.200
    // s beyond" and meets the goal.
    rows.push_back({"start → board ready for a launch, windowed", Fmt(rd, "s"), "splash " + Fmt(sp, "s"),
                    Signed(rd - sp, "s") + " beyond", "≤ splash + 0.3 s", Met(!std::isnan(rd), rd - sp <= 0.3)});
    // The verdict compares what each launch adds to its own splash, while the ratio column shows
    // the plain difference of the ready times. If the normal launch adds 0.2 s, this one may add
    // up to 0.4 s.
    rows.push_back({"  the same, API address at a dead port", Fmt(rdd, "s"), "splash " + Fmt(spd, "s"),
                    Signed(rdd - rd, "s") + " vs above", "nothing beyond the splash (± 0.2 s)", Met(!std::isnan(rdd + rd), rdd - spd <= rd - sp + 0.2)});

    // Physics: the game's whole step and raw Bullet on the same bodies; the difference is the engine's own.
    // The difference is the engine's own cost only while both keep as many blocks awake; on bigger
    // boards the game's merges and hops wake blocks a bare world never wakes (see the awake columns).
    std::vector<int> sizes = {10, 20, 30, 60, 100, 150};
    // One entry per size, in the order of sizes: game step, raw Bullet, their difference, awake
    // blocks in the game, awake blocks in raw Bullet. The rows below pick 10 and 30 blocks by
    // position, so a change to sizes must adjust those indexes.
    std::vector<std::array<double, 5>> steps;
    for (int n : sizes) {
        const std::string g = "bench_gameplay:BM_GameStep/" + std::to_string(n),
                          r = "bench_gameplay:BM_RawBulletStep/" + std::to_string(n);
        auto gt = bench.Us(g), rt = bench.Us(r);
        steps.push_back({gt.value_or(NAN), rt.value_or(NAN), gt && rt ? *gt - *rt : NAN,
                         bench.Counter(g, "awake").value_or(NAN), bench.Counter(r, "awake").value_or(NAN)});
    }
    {
        const double own = steps[0][2];
        rows.push_back({"engine's own cost per physics step (10 blocks, as many awake)", Fmt(own, "us", 1),
                        "raw Bullet, same bodies " + Fmt(steps[0][1], "us", 1), Ratio(steps[0][0], steps[0][1]),
                        "≤ 2 us", Met(!std::isnan(own), own <= 2.0)});
        rows.push_back({"  the same at 30 blocks", Fmt(steps[2][2], "us", 1),
                        "raw Bullet " + Fmt(steps[2][1], "us", 1) + ", awake " + Fmt(steps[2][3], "", 0) + " vs " +
                            Fmt(steps[2][4], "", 0),
                        Ratio(steps[2][0], steps[2][1]), "—", "—"});
    }
    // The three lists grow together, once per good seed, so testing one median for NaN covers the
    // others.
    const double bs = Median(botSpeed), bc = Median(botCpuSpeed), bw = Median(botWallOverCpu);
    rows.push_back({"headless bot (`--bot 200`, seeds 1–5)", Fmt(bs, "x real time", 0), "wall / CPU " + Fmt(bw, "", 2),
                    "—", "≥ 1000x, wall ≈ CPU", Met(!std::isnan(bs), bs >= 1000 && bw <= 1.1)});
    rows.push_back({"  the same per CPU second", Fmt(bc, "x real time", 0), "—", "—", "≥ 1000x", Met(!std::isnan(bc), bc >= 1000)});
    {
        auto hud = bench.Us("bench_hud:BM_HudFrame/60");
        auto allocs = bench.Counter("bench_hud:BM_HudFrame/60", "new/frame_median");
        // The fallbacks in the Met calls only fill the argument when the figure is missing; Met
        // then ignores them and prints a dash.
        rows.push_back({"HUD frame, 60 blocks (CPU, no GPU)", Fmt(hud.value_or(NAN), "us", 0), "—", "—", "< 1000 us",
                        Met(hud.has_value(), hud.value_or(1e9) < 1000)});
        rows.push_back({"heap allocations per steady frame (median)", Fmt(allocs.value_or(NAN), "", 0), "—", "—", "0",
                        Met(allocs.has_value(), allocs.value_or(1) == 0)});
    }

    std::printf("\n== physics step (the game's whole step beside raw Bullet on the same bodies)\n");
    std::printf("| blocks | game step | raw Bullet | difference | ratio | awake game / raw | allocations/step |\n"
                "|---|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < sizes.size(); ++i) {
        auto news = bench.Counter("bench_gameplay:BM_GameStep/" + std::to_string(sizes[i]), "new/frame");
        std::printf("| %d | %s | %s | %s | %s | %.1f / %.1f | %s |\n", sizes[i], Fmt(steps[i][0], "us", 1).c_str(),
                    Fmt(steps[i][1], "us", 1).c_str(), Fmt(steps[i][2], "us", 1).c_str(),
                    Ratio(steps[i][0], steps[i][1]).c_str(), steps[i][3], steps[i][4],
                    Fmt(news.value_or(NAN), "", 1).c_str());
    }
    double load[3] = {0, 0, 0};
    // getloadavg returns the number of samples it obtained, or -1 on failure, when the note is
    // left out.
    if (getloadavg(load, 3) > 0)
        std::printf("\n(load average %.1f on %u threads while measuring: wall times stretch on a busy machine, CPU times less)\n",
                    load[0], std::thread::hardware_concurrency());
    std::printf("\n== Plumdrop bench table\n");
    PrintTable(rows);
    std::error_code ec;
    // Comes after the last launch, since the marks, the output and the data folders all live in
    // here. A failed removal is ignored.
    fs::remove_all(runner.Scratch(), ec);
    return 0;
}
