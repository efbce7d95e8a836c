// Counts every operator new of the benchmark executable, so a benchmark can show a steady frame
// allocates nothing. Include from exactly one source file of an executable: it replaces the global
// allocation functions.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace pdbench {
inline std::atomic<long> g_news{0};
}  // namespace pdbench

// Out of line, so the compiler does not pair an inlined free with a new it cannot see is ours.
[[gnu::noinline]] void* operator new(std::size_t n) {
    pdbench::g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
