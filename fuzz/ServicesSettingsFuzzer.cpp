// Settings/services.json, as the services read it at start-up.
#include "fuzz/FuzzSupport.h"
#include "services/GameApplication.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)Orvex::ServicesSettings::Parse(fuzz::Text(data, size), "fuzz services settings");
    return 0;
}
