// Writes the game's sound clips: one 16-bit WAV per entry of the clip manifest, made from scratch.
// Usage: sfx-synth <clips.json> <assets output folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Recipes.h"
#include "engine/audio/Synth.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <clips.json> <output folder>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_array()) {
        std::fprintf(stderr, "sfx-synth: cannot read the manifest %s\n", argv[1]);
        return 1;
    }
    int failures = 0;
    for (const auto& entry : manifest) {
        std::string name = entry.value("name", "");
        std::string file = entry.value("file", "");
        auto clip = sfx::Render(name);
        if (!clip) {
            std::fprintf(stderr, "sfx-synth: no recipe for %s\n", name.c_str());
            ++failures;
            continue;
        }
        float peak = engine::synth::PeakDbfs(*clip);
        // Quantising to 16 bits can add up to half a step; keep a hair of margin under the limit.
        if (peak > sfx::kMaxPeakDbfs || peak < -40.0f) {
            std::fprintf(stderr, "sfx-synth: %s peaks at %.2f dBFS\n", name.c_str(), double(peak));
            ++failures;
            continue;
        }
        fs::path out = fs::path(argv[2]) / file;
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        if (!engine::synth::WriteWav16(out.string(), *clip)) {
            std::fprintf(stderr, "sfx-synth: cannot write %s\n", out.string().c_str());
            ++failures;
            continue;
        }
        std::printf("%-20s %6.2f s  peak %6.2f dBFS\n", name.c_str(), clip->Seconds(), double(peak));
    }
    return failures == 0 ? 0 : 1;
}
