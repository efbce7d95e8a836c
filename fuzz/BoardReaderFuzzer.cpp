#include <cstddef>
#include <cstdint>

#include "fuzz/BoardReaderFuzzer.h"
#include "services/Logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orvex::Logger::EnableLog = false;  // warnings on every bad input would drown the fuzzer's output
    if (!fuzz::CheckBoardText({reinterpret_cast<const char*>(data), size})) __builtin_trap();
    return 0;
}
