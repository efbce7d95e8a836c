// A label that did not change must cost no allocation: count every operator new in this executable.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "TextTestFonts.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(TextCache, RelayingAnUnchangedLabelAllocatesNothing) {
    engine::TextEngine text;
    const auto fonts = textfixture::LoadAll(text);
    engine::TextStyle style;
    style.chain = text.CreateChain({fonts.arabic, fonts.latin}, "ar");
    style.maxWidth = 300;
    style.outlinePx = 2;
    const char* label = "<color=#FFEB04>أفضل نتيجة</color>: 4096";
    auto first = text.Layout(style, label);

    const long before = g_allocations.load();
    for (int i = 0; i < 100; ++i) {
        auto again = text.Layout(style, label);
        ASSERT_EQ(again.get(), first.get());
    }
    EXPECT_EQ(g_allocations.load(), before);
    text.Layout(style, "4097");  // the counter is live: a new label does allocate
    EXPECT_GT(g_allocations.load(), before);
}

}  // namespace
