// The game's clips: the manifest in the source assets and the WAVs the build synthesises from it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Synth.h"
#include "engine/core/Paths.h"

namespace engine {
namespace {

// Gives a null value when the file cannot be read and a discarded one when it does not parse, as
// exceptions are switched off. Neither is an array, so the manifest test fails on its first check
// instead of throwing.
nlohmann::json Manifest() {
    auto text = paths::ReadFile(std::string(PD_ASSETS_DIR) + "/Sounds/clips.json");
    if (!text) return nlohmann::json();
    return nlohmann::json::parse(*text, nullptr, false);
}

// Looks only for the folder. The tests that need the generated clips skip without it, but once it
// exists a single missing clip is a failure.
bool ClipsGenerated() { return std::filesystem::is_directory(std::string(PD_GEN_ASSETS_DIR) + "/Sounds"); }

TEST(ClipSet, ManifestListsEveryIdentifierInOrder) {
    nlohmann::json m = Manifest();
    ASSERT_TRUE(m.is_array());
    ASSERT_EQ(m.size(), 33u);
    std::set<std::string> names;
    for (size_t i = 0; i < m.size(); ++i) {
        // Identifiers must equal positions, because the pinned entries below are looked up by
        // index. The default of -1 matches no position, so an entry without an id fails here.
        EXPECT_EQ(m[i].value("id", -1), int(i));
        std::string name = m[i].value("name", "");
        EXPECT_EQ(m[i].value("file", ""), "Sounds/" + name + ".wav");
        // The insert reports false for a name already in the set, which catches duplicates.
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    // The identifiers the game plays by number.
    const std::pair<int, const char*> pins[] = {{0, "SFX_SONIC_BRAND"}, {1, "BGM"},         {5, "SFX_COLLECT_ITEM_1"},
                                                {13, "UI_ACCEPT"},      {23, "SFX_SHOOT"}, {25, "SFX_CUBE_1"},
                                                {32, "SFX_CUBE_8"}};
    for (auto [id, name] : pins) EXPECT_EQ(m[size_t(id)].value("name", ""), name) << id;
}

TEST(ClipSet, GeneratedClipsAreCleanSixteenBitWaves) {
    if (!ClipsGenerated()) GTEST_SKIP() << "clips not built yet (target sfx_clips)";
    for (const auto& entry : Manifest()) {
        const std::string name = entry.value("name", "");
        auto bytes = paths::ReadFile(std::string(PD_GEN_ASSETS_DIR) + "/" + entry.value("file", ""));
        ASSERT_TRUE(bytes.has_value()) << name;
        auto clip = synth::DecodeWav16(*bytes);
        ASSERT_TRUE(clip.has_value()) << name;
        // Must stop the test here, since front() and back() below are undefined on an empty clip.
        ASSERT_FALSE(clip->samples.empty()) << name;
        // The peak has to lie between -12 and -1 dBFS, which leaves headroom below full scale and
        // keeps a clip from being nearly inaudible.
        EXPECT_LE(synth::PeakDbfs(*clip), -1.0f) << name;
        EXPECT_GE(synth::PeakDbfs(*clip), -12.0f) << name;
        const float first = clip->samples.front(), last = clip->samples.back();
        if (name == "BGM") {
            // Looped: the end must run straight into the start.
            EXPECT_LT(std::abs(last - first), 0.02f);
            EXPECT_GE(clip->Seconds(), 20.0);
            EXPECT_LE(clip->Seconds(), 40.0);
        } else {
            // A one-shot has silence before and after it, so starting or ending away from zero
            // would be heard as a click.
            EXPECT_LT(std::abs(first), 0.01f) << name;
            EXPECT_LT(std::abs(last), 0.01f) << name;
            EXPECT_LE(clip->Seconds(), 4.0) << name;
        }
    }
}

TEST(ClipSet, EveryGeneratedClipLoadsThroughTheDevice) {
    if (!ClipsGenerated()) GTEST_SKIP() << "clips not built yet (target sfx_clips)";
    // The manifest gives paths relative to an asset root, and the WAVs lie under the generated
    // root, so that root must be set before LoadClip can find them.
    paths::SetAssetRoots({PD_ASSETS_DIR, PD_GEN_ASSETS_DIR});
    AudioDevice device;
    AudioDeviceOptions o;
    o.driver = "dummy";
    ASSERT_TRUE(device.Open(o));
    for (const auto& entry : Manifest()) {
        AudioClip clip = device.LoadClip(entry.value("file", ""));
        EXPECT_FALSE(clip.IsEmpty()) << entry.value("name", "");
    }
}

}  // namespace
}  // namespace engine
