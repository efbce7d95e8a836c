// The emoji atlas description: whatever loads hands out sprites that lie inside the atlas image.
#include "engine/text/EmojiAtlas.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto dir = fuzz::FreshScratch();
    const auto path = dir / "emoji_atlas.json";
    fuzz::WriteFile(path, fuzz::Text(data, size));
    engine::EmojiAtlas atlas;
    if (!atlas.LoadFile(path.string())) {
        // A refused file must leave the atlas empty, not half filled.
        if (atlas.IsLoaded() || atlas.ProgressionCount() != 0) __builtin_trap();
        return 0;
    }
    // Steps one past both ends: with 3 progression sprites v runs from -1 to 3, and only 0, 1 and
    // 2 may give a sprite.
    for (int v = -1; v <= atlas.ProgressionCount(); ++v) {
        const engine::EmojiSprite* s = atlas.ByValue(v);
        if ((v < 0 || v >= atlas.ProgressionCount()) != (s == nullptr)) __builtin_trap();
    }
    for (const auto& s : atlas.Sprites()) {
        if (atlas.ByName(s.name) == nullptr) __builtin_trap();
        // Written as a negated "all inside" test so that a NaN coordinate, which fails every
        // comparison, traps too.
        if (!(s.uvMin.x >= 0 && s.uvMin.y >= 0 && s.uvMax.x <= 1 && s.uvMax.y <= 1)) __builtin_trap();
    }
    (void)atlas.ByName("");
    return 0;
}
