/*
 * Feeds libFuzzer's raw bytes to the console line check, trapping on failure.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/ConsoleLineFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::CheckConsoleLine({reinterpret_cast<const char*>(data), size})) __builtin_trap();
    return 0;
}
