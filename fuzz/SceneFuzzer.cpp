// Scene files: loaded into a world of their own through the normal scene loading, run a few frames,
// unloaded.
#include "boot/RegisterAllComponents.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    boot::RegisterAllComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto dir = fuzz::FreshScratch();
    fuzz::WriteFile(dir / "Scenes" / "Fuzz.json", fuzz::Text(data, size));
    fuzz::AssetsWith(dir);
    engine::paths::SetDataDir((dir / "data").string());
    engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
    {
        engine::World world;
        world.SetBuildList({"Scenes/Fuzz"});
        world.LoadSceneAsync("Fuzz");
        for (int i = 0; i < 4; ++i) world.RunFrame(0.02f);
        if (engine::Scene* s = world.SceneByName("Fuzz")) world.UnloadSceneAsync(s);
        for (int i = 0; i < 2; ++i) world.RunFrame(0.02f);
    }
    return 0;
}
