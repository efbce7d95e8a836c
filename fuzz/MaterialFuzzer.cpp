// Material files, as the library parses them, then every colour they could be asked for.
#include "engine/scene/MaterialLibrary.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::MaterialLibrary library;
    auto m = library.Parse("Fuzz", std::string(fuzz::Text(data, size)));
    if (m) {
        for (const char* property : {"_Color", "_BaseColor", "_EmissionColor", "_TopColor", "_BottomColor"})
            (void)m->material.GetColor(property, engine::Color{});
    }
    return 0;
}
