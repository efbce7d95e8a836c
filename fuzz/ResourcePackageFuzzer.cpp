// The resource package reader (a language's font package): damaged bytes are refused, and every entry
// of a package that opens lies inside it.
#include "engine/core/ResourcePackage.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto package = engine::ResourcePackage::FromBytes(std::string(fuzz::Text(data, size)), error);
    if (!package) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    size_t total = 0;
    for (const std::string& name : package->Names()) {
        auto entry = package->Entry(name);
        if (!entry) __builtin_trap();
        total += entry->size();
    }
    (void)total;
    // What it reads builds back into a package that opens with the same entries.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : package->Names()) entries.emplace_back(name, std::string(*package->Entry(name)));
    auto again = engine::ResourcePackage::FromBytes(engine::ResourcePackage::Build(entries), error);
    if (!again || again->Names() != package->Names()) __builtin_trap();
    return 0;
}
