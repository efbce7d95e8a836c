// "AUDIO_SETTING": every level read lies in 0..1, and what is read writes back to itself.
#include "audio/AudioSetting.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto s = AudioSetting::FromJson(fuzz::Text(data, size));
    if (!s) return 0;
    for (float v : {s->sfxVolume, s->musicVolume, s->ambVolume})
        if (!(v >= 0.0f && v <= 1.0f)) __builtin_trap();
    const auto again = AudioSetting::FromJson(s->ToJson());
    if (!again || !(*again == *s)) __builtin_trap();
    return 0;
}
