// Counts Bullet's own allocations (its aligned allocator), beside the operator new counter.
// Include from exactly one source file of an executable.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "engine/physics/BulletInclude.h"

namespace pdbench {
inline std::atomic<long> g_btAllocs{0};

namespace detail {
inline void* CountingBtAlloc(size_t n) {
    g_btAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
inline void CountingBtFree(void* p) { std::free(p); }
inline const bool g_btHooked = [] {
    btAlignedAllocSetCustom(CountingBtAlloc, CountingBtFree);
    return true;
}();
}  // namespace detail
}  // namespace pdbench
