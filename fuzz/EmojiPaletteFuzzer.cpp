// Materials/emoji_palette.json: the block colour of every value and of the UI sprites.
#include "engine/scene/MaterialLibrary.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto dir = fuzz::FreshScratch();
    fuzz::WriteFile(dir / "Materials" / "emoji_palette.json", fuzz::Text(data, size));
    // The scratch folder is the only root, so the game's own palette cannot stand in for the
    // fuzzed one.
    engine::paths::SetAssetRoots({dir.string()});
    engine::MaterialLibrary library;
    // Negative and huge values (1 << 30 is 1073741824) must get through the lookup without a
    // crash.
    for (int v : {-1, 0, 1, 7, 19, 20, 60, 1 << 30}) (void)library.EmojiColor(v);
    for (const char* sprite : {"bomb", "heart", "gear", ""}) (void)library.SpriteColor(sprite);
    return 0;
}
