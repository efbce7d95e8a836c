// assets/ProjectSettings.json read into a world.
#include "boot/ProjectSettings.h"
#include "engine/core/World.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto dir = fuzz::FreshScratch();
    fuzz::WriteFile(dir / "ProjectSettings.json", fuzz::Text(data, size));
    // With the scratch folder as the only root, the settings found are the fuzzed ones.
    engine::paths::SetAssetRoots({dir.string()});
    engine::World world;
    boot::ApplyProjectSettings(world);
    // Whatever the file holds, the world must keep a positive frame rate; 0 or -1 traps.
    if (world.GetTime().targetFrameRate <= 0) __builtin_trap();
    return 0;
}
