// The --script parser: events come out in frame order, each at frame 1 or later, and play back.
#include "boot/Script.h"
#include "engine/core/Input.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto script = boot::Script::Parse(std::string(fuzz::Text(data, size)), "fuzz script");
    if (!script) return 0;
    int last = 0;
    for (const auto& e : script->Events()) {
        if (e.frame < 1 || e.frame < last) __builtin_trap();
        last = e.frame;
    }
    engine::Input input;
    input.SetScreenSize({540, 960});
    int frames = 0;
    for (const auto& e : script->Events()) {
        if (++frames > 64) break;  // enough to play the events; frame numbers may be huge
        script->Apply(e.frame, input);
    }
    return 0;
}
