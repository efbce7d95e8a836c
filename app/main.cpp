#include <CLI/CLI.hpp>

#include "boot/Application.h"
#include "services/BuildInfo.h"

int main(int argc, char** argv) {
    boot::AppOptions o;
    CLI::App app{"Plumdrop: launch emoji blocks, merge equal ones, keep the board clear of the line."};
    app.set_version_flag("--version", std::string("plumdrop ") + Orvex::BuildVersion() + " (build " +
                                          Orvex::BuildNumber() + ")");
    app.add_flag("--headless", o.headless, "Run without a window, as fast as possible");
    app.add_option("--frames", o.frames, "Stop after this many frames (0: run until closed)")->check(CLI::NonNegativeNumber);
    app.add_option("--frame-time", o.frameTime, "Fixed simulated seconds per frame, for repeatable runs")
        ->check(CLI::Range(0.0f, 0.25f));
    app.add_option("--seed", o.seed, "Seed of the game's random source");
    app.add_option("--data-dir", o.dataDir, "Folder for saved data (default $XDG_DATA_HOME/plumdrop)");
    app.add_option("--assets", o.assetsDir, "Folder of game assets (default: the build's own)");
    CLI11_PARSE(app, argc, argv);
    return boot::RunApplication(o);
}
