// The process's operator new, counting. Its own file: inlined next to the test code the compiler
// mistakes the matching free for a mismatched one.
#include "tests/scenario/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gNews{0};
}  // namespace

long brimtest::HeapAllocations() {
    return gNews.load();
}

void* operator new(std::size_t n) {
    ++gNews;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
