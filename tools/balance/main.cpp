// plumdrop-balance: plays N seeded bot games at one skill, each in its own game process (several at a
// time), and writes what a designer tunes by: balance.csv (one game a line), summary.txt and
// histograms in balance.png (through gnuplot). Run the same report before and after a tuning.
//   plumdrop-balance --games 1000 --skill 0.5 --launches 300 --jobs 6 --out build/balance
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

// Runs a batch of bot games as child processes and turns the single JSON summary each prints into
// a report. PlayAll starts the processes, reaps them and fills one Game per seed through ReadGame;
// WriteCsv, Summary and Plot then work only from that vector. The slots are in seed order, so the
// order in which games finish doesn't affect the report. Plot must come after Summary, because it
// takes the picture's title and the text of its last cell from the summary string.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Defaults that hold until main parses the command line. The ranges are enforced there and not
// here, and PlayAll depends on them: with jobs below 1 its loop would never start a game or
// finish.
struct Options {
    int games = 100;
    float skill = 0.5f;
    int launches = 300;
    int jobs = 4;
    // Game i plays with seed firstSeed + i, so a run with the same first seed and count uses the
    // same seeds again.
    uint64_t firstSeed = 1;
    fs::path out = "build/balance";
    fs::path game;    // empty: the plumdrop beside this tool
    fs::path assets;  // empty: the game's own
    bool plot = true;
};

// One row of the report. A Game whose played is false has only its seed filled in, so its zeros
// must stay out of the statistics; Summary and Plot filter on the flag.
struct Game {
    uint64_t seed = 0;
    bool played = false;  // a summary came back
    // firstLoss stays -1 when the game lost nothing. Zero is a real value, so the tests elsewhere
    // are >= 0 and not > 0.
    int score = 0, highest = 0, launches = 0, firstLoss = -1, offers = 0, continues = 0, losses = 0;
    std::string stop;
};

// Starts args[0] with its standard output sent to a file and its errors discarded, and returns the
// pid, or -1 if it could not start. The caller has to wait for the child. The PATH is not
// searched, so args[0] must be a path to the executable.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& stdoutFile) {
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which outlive the call. posix_spawn takes char*
    // const[] but leaves the text alone, hence the const_cast; the list must end in a null
    // pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn reports failure through its return value, not errno.
    const int err = posix_spawn(&pid, args[0].c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return err == 0 ? pid : -1;
}

// The bot's one-line summary is the last JSON line the game printed.
Game ReadGame(uint64_t seed, const fs::path& file) {
    Game g;
    g.seed = seed;
    std::ifstream in(file);
    nlohmann::json summary;
    // Each line that begins with a brace replaces the one before it. Parsing is told not to throw,
    // so a truncated last line becomes a discarded value, which is not an object, and the game
    // counts as unplayed.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.front() == '{') summary = nlohmann::json::parse(line, nullptr, false);
    // This also covers a missing or empty output file, where summary is still null.
    if (!summary.is_object()) return g;
    g.played = true;
    g.score = summary.value("score", 0);
    g.highest = summary.value("maxValue", 0);
    g.launches = summary.value("launches", 0);
    g.firstLoss = summary.value("launchesAtFirstLoss", -1);
    g.offers = summary.value("offers", 0);
    g.continues = summary.value("continues", 0);
    g.losses = summary.value("losses", 0);
    g.stop = summary.value("stop", "");
    return g;
}

// Keeps up to o.jobs children alive at once. Each game gets its own data folder and output file,
// named by seed, so parallel games don't share state. The result always has o.games entries,
// including those that failed to start.
std::vector<Game> PlayAll(const Options& o) {
    const fs::path work = o.out / "games";
    fs::create_directories(work);
    std::vector<Game> games(size_t(o.games));
    // Maps a child's pid to its index in games, since waitpid reports children in the order they
    // end.
    std::map<pid_t, int> running;
    int next = 0, finished = 0;
    auto start = [&](int i) {
        const uint64_t seed = o.firstSeed + uint64_t(i);
        const fs::path data = work / ("data-" + std::to_string(seed));
        // A folder left by an interrupted run would otherwise carry its saved data into this game.
        fs::remove_all(data);
        char skill[32];
        // %g drops the noise of widening a float: 0.3f becomes 0.30000001 as a double, yet prints
        // as 0.3.
        std::snprintf(skill, sizeof skill, "%g", double(o.skill));
        std::vector<std::string> args = {o.game.string(), "--headless", "--frame-time", "0.0166667",
                                               "--seed", std::to_string(seed), "--bot", std::to_string(o.launches),
                                               "--bot-skill", skill, "--data-dir", data.string()};
        if (!o.assets.empty()) args.insert(args.end(), {"--assets", o.assets.string()});
        const pid_t pid = Spawn(args, work / (std::to_string(seed) + ".out"));
        if (pid < 0) {
            std::fprintf(stderr, "balance: cannot start %s\n", o.game.c_str());
            games[size_t(i)].seed = seed;
            // A game that can't start counts as finished, or the loop below would wait forever for
            // a total it can't reach.
            ++finished;
            return;
        }
        running[pid] = i;
    };
    // Each pass first tops up the running games, then blocks until one child ends, so a slot is
    // refilled as soon as it is free.
    while (finished < o.games) {
        while (next < o.games && int(running.size()) < o.jobs) start(next++);
        // Reached when the last games all failed to start: nothing is left to wait for, and the
        // loop condition then ends the loop.
        if (running.empty()) continue;
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        auto it = running.find(pid);
        // Skips a pid that isn't in the map, which includes the -1 of an interrupted wait. The
        // exit status is not used: only a readable summary makes a game count as played.
        if (it == running.end()) continue;
        const int i = it->second;
        running.erase(it);
        const uint64_t seed = o.firstSeed + uint64_t(i);
        games[size_t(i)] = ReadGame(seed, work / (std::to_string(seed) + ".out"));
        std::error_code ec;
        // The error_code form keeps a failed clean-up from throwing and losing the batch.
        fs::remove_all(work / ("data-" + std::to_string(seed)), ec);
        if (++finished % 50 == 0 || finished == o.games) std::fprintf(stderr, "balance: %d/%d games\n", finished, o.games);
    }
    return games;
}

void WriteCsv(const std::vector<Game>& games, const fs::path& file) {
    std::ofstream f(file, std::ios::trunc);
    f << "seed,score,highest_value,launches,launches_until_first_loss,offers,continues,losses,stop\n";
    for (const Game& g : games) {
        if (!g.played) {
            // Eight commas keep the nine columns aligned, with the reason in the stop column.
            f << g.seed << ",,,,,,,,no summary\n";
            continue;
        }
        f << g.seed << ',' << g.score << ',' << g.highest << ',' << g.launches << ',';
        // No loss leaves the cell empty, so that a -1 can't drag down an average taken in a
        // spreadsheet.
        if (g.firstLoss >= 0) f << g.firstLoss;
        f << ',' << g.offers << ',' << g.continues << ',' << g.losses << ",\"" << g.stop << "\"\n";
    }
}

// Takes the nearest rank without interpolating, so the result is a value that occurred. With 10
// values, q = 0.9 gives index lround(8.1) = 8, the ninth smallest; with 4, the median is index
// lround(1.5) = 2, the upper middle one. q must be within 0 to 1. The vector is passed by value
// because it gets sorted.
double Quantile(std::vector<int> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::lround(q * double(v.size() - 1)))];
}

// Builds the text for summary.txt, the console and the picture. Its first line must remain a
// heading of its own: Plot cuts it off for the title. Each later line needs some text besides
// spaces, as Plot strips the indent.
std::string Summary(const Options& o, const std::vector<Game>& all) {
    std::vector<Game> games;
    for (const Game& g : all)
        if (g.played) games.push_back(g);
    std::vector<int> score, highest, firstLoss, offers, continues;
    for (const Game& g : games) {
        score.push_back(g.score);
        highest.push_back(g.highest);
        offers.push_back(g.offers);
        continues.push_back(g.continues);
        // Only games that lost something enter here, so the launch quantiles describe those games
        // and not the whole batch.
        if (g.firstLoss >= 0) firstLoss.push_back(g.firstLoss);
    }
    auto mean = [](const std::vector<int>& v) {
        // The 0.0 start value makes accumulate add in double; an int would overflow on large
        // scores.
        return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    };
    std::ostringstream s;
    char line[256];
    std::snprintf(line, sizeof line, "%zu games of %d launches at skill %g (seeds %llu..%llu)", games.size(),
                  o.launches, double(o.skill), (unsigned long long)o.firstSeed,
                  (unsigned long long)(o.firstSeed + uint64_t(o.games) - 1));
    s << line << '\n';
    if (games.size() != all.size()) s << "  " << all.size() - games.size() << " games gave no summary\n";
    std::snprintf(line, sizeof line, "  score: median %.0f, 10%%-90%% %.0f-%.0f, mean %.0f\n", Quantile(score, 0.5),
                  Quantile(score, 0.1), Quantile(score, 0.9), mean(score));
    s << line;
    std::map<int, int> h;
    for (int v : highest) ++h[v];
    s << "  highest value:";
    for (auto [v, n] : h) {
        // No division by zero here: h has entries only if games has.
        std::snprintf(line, sizeof line, " %d: %.1f%%", v, 100.0 * n / double(games.size()));
        s << line;
    }
    s << '\n';
    std::snprintf(line, sizeof line, "  games with a loss: %zu (%.1f%%)", firstLoss.size(),
                  games.empty() ? 0.0 : 100.0 * double(firstLoss.size()) / double(games.size()));
    s << line;
    if (!firstLoss.empty()) {
        std::snprintf(line, sizeof line, "\n  launches until the first loss: median %.0f, 10%%-90%% %.0f-%.0f",
                      Quantile(firstLoss, 0.5), Quantile(firstLoss, 0.1), Quantile(firstLoss, 0.9));
        s << line;
    }
    s << '\n';
    std::snprintf(line, sizeof line, "  offers a game: mean %.2f\n  continues a game: mean %.2f, most %d\n", mean(offers),
                  mean(continues), continues.empty() ? 0 : *std::max_element(continues.begin(), continues.end()));
    s << line;
    return s.str();
}

// One gnuplot data block: bin start, count.
void WriteHistogram(std::ostream& f, const std::vector<int>& v, int width) {
    // Integer division floors a value to its bin start: 137 with width 50 counts under 100. Only
    // bins that were hit are written.
    std::map<int, int> bins;
    for (int x : v) ++bins[x / width * width];
    // A placeholder row keeps the block in place; without it the later blocks would move down one
    // index and be drawn under the wrong title.
    if (bins.empty()) f << "0 0\n";
    for (auto [b, n] : bins) f << b << ' ' << n << '\n';
    // Two blank lines end a data set for gnuplot's index keyword.
    f << "\n\n";
}

// Picks a bin width that gives roughly the wanted number of bars. A highest value of 4321 over 30
// bins gives raw 144, p = 100, and so 200. The count is a target and not a cap, since hi / bins
// rounds down: 59 gives width 1 and up to 60 bars.
int BinWidth(const std::vector<int>& v, int bins) {
    if (v.empty()) return 1;
    const int hi = *std::max_element(v.begin(), v.end());
    const int raw = std::max(1, hi / bins);
    // A round width: 1, 2 or 5 times a power of ten.
    int p = 1;
    while (p * 10 <= raw) p *= 10;
    return raw <= p ? p : raw <= 2 * p ? 2 * p : raw <= 5 * p ? 5 * p : 10 * p;
}

// Writes the data and the script, then runs gnuplot and waits for it. Returns false if no picture
// was made; both files stay in the output folder either way.
bool Plot(const Options& o, const std::vector<Game>& games, const std::string& summary) {
    std::vector<int> score, highest, firstLoss, offers, continues;
    int noLoss = 0, played = 0;
    for (const Game& g : games) {
        if (!g.played) continue;
        ++played;
        score.push_back(g.score);
        highest.push_back(g.highest);
        offers.push_back(g.offers);
        continues.push_back(g.continues);
        if (g.firstLoss >= 0) firstLoss.push_back(g.firstLoss);
        else ++noLoss;
    }
    // Whole-number axes get a tick a value while they are short.
    auto ticks = [](const std::vector<int>& v) {
        return !v.empty() && *std::max_element(v.begin(), v.end()) > 15 ? "set xtics autofreq\n" : "set xtics 1\n";
    };
    const int scoreBin = BinWidth(score, 30), lossBin = BinWidth(firstLoss.empty() ? std::vector<int>{o.launches} : firstLoss, 30);
    const fs::path dat = o.out / "balance-histograms.dat";
    {
        // The order of these calls fixes the index 0 to 4 used by the plot commands below. The
        // braces close the file before gnuplot reads it.
        std::ofstream f(dat, std::ios::trunc);
        WriteHistogram(f, score, scoreBin);
        WriteHistogram(f, highest, 1);
        WriteHistogram(f, firstLoss, lossBin);
        WriteHistogram(f, offers, 1);
        WriteHistogram(f, continues, 1);
    }
    const std::string title = summary.substr(0, summary.find('\n'));
    const fs::path gp = o.out / "balance.gp";
    {
        std::ofstream f(gp, std::ios::trunc);
        // Settings carry over from one plot to the next, so ranges, tics, box widths and label 1
        // are reset between cells. Boxes are centred on their x, hence the shift by half a bin:
        // with width 200, the bin starting at 400 is drawn around 500.
        f << "set terminal pngcairo size 1400,900 font 'Sans,11'\n"
          << "set output '" << (o.out / "balance.png").string() << "'\n"
          << "set style fill solid 0.8 border -1\nset boxwidth 0.9 relative\nset grid ytics\n"
          << "set key off\nset ylabel 'games'\nset yrange [0:*]\nset offsets 0, 0, graph 0.08, 0\n"
          << "set multiplot layout 2,3 title \"Plumdrop balance: " << title << "\" font 'Sans,14'\n"
          << "set title 'Score at the end'\nset xlabel 'score'\nset boxwidth " << scoreBin * 0.9 << " absolute\n"
          << "plot '" << dat.string() << "' index 0 using ($1+" << scoreBin / 2.0 << "):2 with boxes lc rgb '#4e79a7'\n"
          << "set title 'Highest value reached'\nset xlabel 'value'\nset boxwidth 0.8 absolute\nset xtics 1\n"
          << "plot '" << dat.string() << "' index 1 using 1:2 with boxes lc rgb '#f28e2b'\nset xtics autofreq\n"
          << "set title sprintf('Launches until the first loss (%d of %d games never lost)', " << noLoss << ", " << played << ")\n"
          << "set xlabel 'launches'\nset boxwidth " << lossBin * 0.9 << " absolute\nset xrange [0:" << o.launches << "]\n"
          << (firstLoss.empty() ? "set label 1 'no game lost a block' at graph 0.5,0.5 center\nset yrange [0:1]\n" : "")
          << "plot '" << dat.string() << "' index 2 using ($1+" << lossBin / 2.0 << "):2 with boxes lc rgb '#e15759'\n"
          << "unset label 1\nset xrange [*:*]\nset yrange [0:*]\n"
          << "set title 'New-emoji offers a game'\nset xlabel 'offers'\nset boxwidth 0.8 absolute\n" << ticks(offers)
          << "plot '" << dat.string() << "' index 3 using 1:2 with boxes lc rgb '#76b7b2'\n"
          << "set title 'Continues a game (rewarded)'\nset xlabel 'continues'\n" << ticks(continues)
          << "plot '" << dat.string() << "' index 4 using 1:2 with boxes lc rgb '#59a14f'\n"
          // The figures in words, in the last cell.
          << "unset title\nunset xlabel\nunset ylabel\nunset border\nunset tics\nunset grid\n";
        std::istringstream lines(summary);
        std::string text;
        std::getline(lines, text);  // the title already says it
        for (int n = 0; std::getline(lines, text); ++n) {
            // The text goes inside a single-quoted gnuplot string, which an apostrophe would end.
            std::replace(text.begin(), text.end(), '\'', '`');
            // Tags start at 10 to keep clear of label 1 above. Lines step down by 0.1 from 0.95,
            // so the seven possible ones end at 0.35.
            f << "set label " << 10 + n << " '" << text.substr(text.find_first_not_of(' ')) << "' at graph 0,"
              << 0.95 - 0.1 * n << " left font 'Sans,10'\n";
        }
        // Labels appear only with a plot, so an empty one is drawn to carry them.
        f << "plot [0:1][0:1] NaN notitle\nunset multiplot\n";
    }
    const pid_t pid = Spawn({"/usr/bin/gnuplot", gp.string()}, o.out / "gnuplot.out");
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "balance: gnuplot failed (install it with scripts/install-deps --balance); %s kept\n",
                     gp.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Returns 2 if the set-up fails, 1 if a game gave no summary and 0 otherwise. A failed picture
// doesn't change the code.
int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Balancing report: seeded bot games at one skill, a CSV and histograms"};
    std::string out = o.out.string(), game, assets;
    app.add_option("--games", o.games, "games to play")->check(CLI::Range(1, 100000));
    app.add_option("--skill", o.skill, "the bot's skill, 0 to 1 (0.5: casual)")->check(CLI::Range(0.0f, 1.0f));
    app.add_option("--launches", o.launches, "launches a game")->check(CLI::Range(1, 100000));
    app.add_option("--jobs", o.jobs, "games at a time")->check(CLI::Range(1, 256));
    app.add_option("--first-seed", o.firstSeed, "seed of the first game; the others follow");
    app.add_option("--out", out, "folder for balance.csv, summary.txt and balance.png");
    app.add_option("--game", game, "the game executable (default: plumdrop beside this tool)");
    app.add_option("--assets", assets, "the games' assets folder (default: the game's own)");
    // The leading ! is CLI11's mark for a negated flag: giving --no-plot stores false.
    app.add_flag("!--no-plot", o.plot, "write the CSV and summary only");
    CLI11_PARSE(app, argc, argv);
    // Absolute paths hold good in the child processes and in the gnuplot script, whatever folder
    // they are used from.
    o.out = fs::absolute(out);
    if (!assets.empty()) o.assets = fs::absolute(assets);
    std::error_code ec;
    // The link names the running binary itself, so the default is found even when the tool was
    // started through the PATH.
    o.game = !game.empty() ? fs::absolute(game) : fs::read_symlink("/proc/self/exe", ec).parent_path() / "plumdrop";
    if (!fs::exists(o.game)) {
        std::fprintf(stderr, "balance: no game executable at %s (give --game)\n", o.game.c_str());
        return 2;
    }
    fs::create_directories(o.out, ec);
    if (ec) {
        std::fprintf(stderr, "balance: cannot make %s: %s\n", o.out.c_str(), ec.message().c_str());
        return 2;
    }

    const std::vector<Game> games = PlayAll(o);
    WriteCsv(games, o.out / "balance.csv");
    const std::string summary = Summary(o, games);
    std::ofstream(o.out / "summary.txt", std::ios::trunc) << summary;
    std::printf("%s", summary.c_str());
    std::printf("written: %s, %s\n", (o.out / "balance.csv").c_str(), (o.out / "summary.txt").c_str());
    if (o.plot && Plot(o, games, summary)) std::printf("picture: %s\n", (o.out / "balance.png").c_str());
    // Removes the raw game output too, including that of games without a summary.
    fs::remove_all(o.out / "games", ec);
    const bool allPlayed = std::all_of(games.begin(), games.end(), [](const Game& g) { return g.played; });
    return allPlayed ? 0 : 1;
}
