// Object templates: parsed, instantiated with every component of the game, run a few frames and
// destroyed, in a world of its own each time.
#include "boot/ProjectSettings.h"
#include "boot/RegisterAllComponents.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    boot::RegisterAllComponents();
    engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
    engine::paths::SetDataDir(fuzz::FreshScratch().string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto tmpl = engine::Template::Parse("Fuzz/Template", std::string(fuzz::Text(data, size)));
    if (!tmpl) return 0;
    engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
    {
        engine::World world;
        boot::ApplyProjectSettings(world);
        // A handle: the object may destroy itself during those frames (a zero lifetime, say).
        engine::Ref<engine::Node> node(world.Instantiate(tmpl.get()));
        for (int i = 0; i < 3; ++i) world.RunFrame(0.02f);
        if (node) world.Destroy(node.Get());
        world.RunFrame(0.02f);
    }
    return 0;
}
