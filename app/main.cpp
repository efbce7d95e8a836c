/*
 * Turns the command line into one boot::AppOptions and hands it to boot::RunApplication, whose
 * result becomes the exit code. Options are bound by reference to its fields, so parsing fills
 * them directly, and the validators refuse bad text before the application starts. The window size
 * is the exception: it is held as text during the parse and split into two numbers afterwards.
 */
#include <CLI/CLI.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <string>

#include "boot/Application.h"
#include "services/BuildInfo.h"

namespace {

// Digits only, and small enough for an int: "abc", "-3" and "1e9" are refused in words a player reads.
CLI::Validator WholeNumber(const std::string& what) {
    // The lambda copies what, since CLI11 calls it long after this function has returned. An empty
    // string means accepted; other text becomes the error shown.
    return CLI::Validator(
        [what](std::string& v) {
            // The length limit has to come before stoll: ten digits always fit a long long, so the
            // conversion cannot throw. "2147483647" passes, while "2147483648" has the right
            // length but fails the INT_MAX comparison.
            bool digits = !v.empty() && v.size() <= 10 && v.find_first_not_of("0123456789") == std::string::npos;
            if (digits && std::stoll(v) <= INT_MAX) return std::string();
            return "a whole number of " + what + " is expected";
        },
        "N");
}

// CLI11's Range lets "nan" through (it compares false both ways): a NaN frame time froze the game on
// its splash, a NaN skill played as a perfect bot.
CLI::Validator NumberIn(float lo, float hi) {
    // Both bounds are accepted values, and they are captured by copy because the check runs later,
    // during the parse.
    return CLI::Validator(
        [lo, hi](std::string& v) {
            char* end = nullptr;
            // strtof leaves end at the first character it could not use, so "0.1s" stops at the s
            // and is refused. Empty text also ends on the terminator and needs its own test;
            // "1e999" overflows to infinity and is caught by isfinite.
            const float f = std::strtof(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !std::isfinite(f))
                return "a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                       " is expected";
            if (f < lo || f > hi)
                return "Value " + v + " not in range " + std::to_string(lo) + " to " +
                       std::to_string(hi);
            return std::string();
        },
        "FLOAT in [" + std::to_string(lo) + " - " + std::to_string(hi) + "]");
}

// A folder that is not a game's assets would open on a blank screen that never answers.
std::string AssetsFolder(const std::string& dir) {
    std::error_code ec;
    // The error_code overload reports failure as false instead of throwing, so a missing or
    // unreadable folder gets the message below.
    if (std::filesystem::is_regular_file(std::filesystem::path(dir) / "ProjectSettings.json", ec)) return {};
    return dir + " holds no game assets (no ProjectSettings.json)";
}

}  // namespace

int main(int argc, char** argv) {
    boot::AppOptions o;
    CLI::App app{"Plumdrop: launch emoji blocks, merge equal ones, keep the board clear of the line."};
    app.set_version_flag("--version", std::string("plumdrop ") + Orvex::BuildVersion() + " (build " +
                                          Orvex::BuildNumber() + ")");
    app.add_flag("--headless", o.headless, "Run without a window, as fast as possible");
    app.add_option("--frames", o.frames, "Stop after this many frames (0: run until closed)")
        ->check(WholeNumber("frames"));
    app.add_option("--frame-time", o.frameTime, "Fixed simulated seconds per frame, for repeatable runs")
        ->check(NumberIn(0.0f, 0.25f));
    app.add_option("--seed", o.seed, "Seed of the game's random source");
    app.add_option("--data-dir", o.dataDir, "Folder for saved data (default $XDG_DATA_HOME/plumdrop)");
    app.add_option("--assets", o.assetsDir, "Folder of game assets (default: the build's own)")
        ->check(AssetsFolder);
    app.add_option("--script", o.script, "Play pointer and key events from this file (see the README)");
    app.add_option("--screenshot", o.screenshot, "Write the last frame as PNG (offscreen without a display)");
    app.add_option("--dump-state", o.dumpState, "Write the level's state as JSON at exit");
    app.add_option("--bot", o.bot, "Let the built-in player make this many launches, then quit")
        ->check(WholeNumber("launches"));
    app.add_option("--bot-skill", o.botSkill,
                   "The built-in player's skill from 0 to 1: matches spotted, aim, speed (default 0.5, casual; "
                   "1 never misses)")
        ->check(NumberIn(0.0f, 1.0f));
    app.add_option("--record", o.record, "Write the seed, frame time and every input event to this file");
    app.add_option("--replay", o.replay, "Play back a recording made with --record (in a fresh data folder "
                                         "unless --data-dir is given)")
        ->check(CLI::ExistingFile);
    // Bound by reference like the fields of o, so it must outlive the parse.
    std::string windowSize;
    app.add_option("--window", windowSize, "Window size as WxH, e.g. 1080x1920 (default 540x960)")
        ->check([](const std::string& v) {
            int w = 0, h = 0;
            char x = 0;
            return (std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) == 3 && (x == 'x' || x == 'X') && w > 0 && h > 0)
                       ? std::string()
                       : std::string("expected WxH, e.g. 1080x1920");
        });
    // The match is exact: "Off" is refused.
    app.add_option("--ads", o.ads, "Adverts: normal (shown as views), instant (granted at once), off")
        ->check(CLI::IsMember({"normal", "instant", "off"}));
    app.add_option("--language", o.language, "Start in this language, as if picked: EN AR DE ES FR JP KR PT RU VI ZH");
    // The macro returns from main on a parse error, and also after --help or --version has printed
    // its text.
    CLI11_PARSE(app, argc, argv);
    // Empty means the option was not given, and the sizes already in o stay. The validator has
    // matched this same format, so the count is not tested again: "1080x1920" gives 1080 and 1920.
    // Keep the two formats alike.
    if (!windowSize.empty()) {
        char x = 0;
        std::sscanf(windowSize.c_str(), "%d%c%d", &o.windowWidth, &x, &o.windowHeight);
    }
    return boot::RunApplication(o);
}
