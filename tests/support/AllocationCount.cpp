// The allocator functions of the process, counting and forwarding to the C library's own. Counts are
// per thread, so background work (a scene read on a worker) does not land on the frame that reads them.
#include "tests/support/AllocationCount.h"

#include "engine/physics/BulletAllocator.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
// glibc's own entry points. The replacements below must forward to these: calling plain malloc
// from inside malloc would come straight back here and recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);
}

namespace {

constexpr int kTraceDepth = 32;

// The totals overlap: a plain new raises both tNews and tAllocations, and a Bullet request raises
// both tBullet and tAllocations. They must not be added together.
thread_local long tAllocations = 0;
thread_local long tBullet = 0;
thread_local long tNews = 0;
thread_local bool tTraceArmed = false;
thread_local bool tSkipBullet = false;
// Set while backtrace runs. If it allocates, the nested Count() still adds to the total but
// records no stack, so tracing cannot re-enter itself.
thread_local bool tInTrace = false;
thread_local int tTraceFrames = 0;
thread_local void* tTrace[kTraceDepth];

// Every allocation's stack while TraceEveryAllocation is on.
constexpr int kEveryMax = 256;
// Only the first depth entries of frames are valid. size is meaningful only when bullet is true,
// because other allocations do not set tEverySize and would leave an older value here.
struct Stack {
    void* frames[kTraceDepth];
    int depth;
    bool bullet;
    std::size_t size;
};
thread_local bool tEvery = false;
thread_local bool tEveryBullet = false;   // the allocation being counted is Bullet's
thread_local std::size_t tEverySize = 0;  // and its size
thread_local int tEveryCount = 0;
thread_local Stack tEveryStacks[kEveryMax];

// Serves both kinds of trace. The single trace disarms itself before capturing, so it fires once.
// The running trace stops storing at kEveryMax stacks: after 300 allocations the total has risen
// by 300, but only the first 256 have a stack.
inline void Count() {
    ++tAllocations;
    if (tTraceArmed && !tInTrace) {
        tInTrace = true;
        tTraceArmed = false;
        tTraceFrames = backtrace(tTrace, kTraceDepth);
        tInTrace = false;
    }
    if (tEvery && !tInTrace && tEveryCount < kEveryMax) {
        tInTrace = true;
        Stack& s = tEveryStacks[tEveryCount++];
        s.depth = backtrace(s.frames, kTraceDepth);
        s.bullet = tEveryBullet;
        s.size = tEverySize;
        tInTrace = false;
    }
}

void* BulletAlloc(std::size_t n) {
    ++tBullet;
    // The total is raised directly instead of through Count(), so a skipped Bullet request leaves
    // the single trace armed for the next other allocation. It also stays out of the running
    // trace.
    if (tSkipBullet) {
        ++tAllocations;
        return __libc_malloc(n);
    }
    tEveryBullet = true;
    tEverySize = n;
    Count();
    tEveryBullet = false;
    // Goes to the C library and not to the malloc below, which would count the same request a
    // second time.
    return __libc_malloc(n);
}
void BulletFree(void* p) {
    __libc_free(p);
}

// Bullet is routed here before anything can make a world; backtrace is warmed up (its first call
// loads the unwinder, which allocates) so that tracing later adds no allocation of its own.
struct Setup {
    Setup() {
        engine::RouteBulletAllocations(BulletAlloc, BulletFree);
        void* warm[2];
        backtrace(warm, 2);
    }
} gSetup;

void* AlignedAlloc(std::size_t alignment, std::size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}

}  // namespace

// ---------------------------------------------------------------- the C library's family

extern "C" {

void* malloc(std::size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
    Count();
    return __libc_calloc(count, n);
}
// Each call counts as one allocation, even when the block is resized in place. Frees are not
// counted, so the total says how many requests were made, not how many blocks are live.
void* realloc(void* p, std::size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t n) {
    return AlignedAlloc(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    return AlignedAlloc(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    // The alignment must be a multiple of the pointer size and have a single bit set. With 8-byte
    // pointers, 4 fails the first test, and 24 passes it but fails the second (24 & 23 is 16). A
    // rejected call is not counted and leaves *out untouched.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = AlignedAlloc(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(std::size_t n) {
    Count();
    return __libc_valloc(n);
}
void* pvalloc(std::size_t n) {
    Count();
    return __libc_pvalloc(n);
}

}  // extern "C"

// ---------------------------------------------------------------- operator new and delete, every form
// Each goes through the counted malloc above, so one allocation counts once.

namespace {
void* New(std::size_t n) {
    ++tNews;
    // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
    // null, so zero is raised to one.
    if (void* p = malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* NewAligned(std::size_t n, std::align_val_t a) {
    ++tNews;
    if (void* p = AlignedAlloc(static_cast<std::size_t>(a), n ? n : 1))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) {
    return New(n);
}
void* operator new[](std::size_t n) {
    return New(n);
}
// Does not use New(), which throws; here a failed malloc comes back to the caller as null.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++tNews;
    return malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    ++tNews;
    return malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return NewAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return NewAligned(n, a);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    ++tNews;
    return AlignedAlloc(static_cast<std::size_t>(a), n ? n : 1);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    ++tNews;
    return AlignedAlloc(static_cast<std::size_t>(a), n ? n : 1);
}

// Every form of delete ends in free, which in glibc releases malloc and memalign blocks alike, so
// the size and alignment arguments can be ignored.
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete[](void* p) noexcept {
    free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    free(p);
}

// ---------------------------------------------------------------- reading the counts

long brimtest::HeapAllocations() {
    return tAllocations;
}

long brimtest::NewAllocations() {
    return tNews;
}

long brimtest::BulletAllocations() {
    return tBullet;
}

// Arms the calling thread only. skipBullet stays in force after the trace has fired, until the
// next call here, and also governs what the running trace records.
void brimtest::TraceNextAllocation(bool skipBullet) {
    tSkipBullet = skipBullet;
    tTraceFrames = 0;
    tTraceArmed = true;
}

namespace {
// Gives one indented line per frame, innermost first. A depth of 0 or 1 gives an empty string.
std::string Describe(void* const* frames, int depth) {
    std::string out;
    for (int i = 1; i < depth; ++i) {  // frame 0 is the counter itself
        Dl_info info{};
        const char* name = nullptr;
        char* demangled = nullptr;
        if (dladdr(frames[i], &info) && info.dli_sname) {
            int status = 0;
            // Returns null for names that are not mangled C++, such as main, and the raw symbol is
            // used instead. On success the buffer is malloc'd, and name points into it, so it is
            // freed only after the text has been appended.
            demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            name = demangled ? demangled : info.dli_sname;
        }
        out += "  ";
        out += name ? name : "?";
        // With no symbol found, the module and the offset from its load base are given: a frame at
        // 0x5a40 in a module loaded at 0x5000 prints +0xa40. The offset stays the same wherever
        // the module is loaded.
        if (!name && info.dli_fname) {
            char offset[32];
            std::snprintf(
                offset, sizeof offset, "+0x%zx",
                static_cast<std::size_t>(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_fbase)));
            out += " (";
            out += info.dli_fname;
            out += offset;
            out += ")";
        }
        out += "\n";
        std::free(demangled);
    }
    return out;
}
}  // namespace

// Empty when nothing has been captured since the trace was last armed.
std::string brimtest::TracedAllocation() {
    return Describe(tTrace, tTraceFrames);
}

// Turning it on discards the earlier stacks; turning it off keeps them, so they can still be read
// afterwards.
void brimtest::TraceEveryAllocation(bool on) {
    if (on)
        tEveryCount = 0;
    tEvery = on;
}

std::vector<std::string> brimtest::TracedAllocations() {
    bool was = tEvery;
    // Left on, the strings built below would add their own stacks and raise tEveryCount while the
    // loop is running up to it. They still add to the thread's allocation total, so read that
    // first.
    tEvery = false;  // describing allocates
    std::vector<std::string> out;
    for (int i = 0; i < tEveryCount; ++i) {
        const Stack& s = tEveryStacks[i];
        std::string what = s.bullet ? "(Bullet's, " + std::to_string(s.size) + " bytes)\n" : std::string();
        out.push_back(what + Describe(s.frames, s.depth));
    }
    tEvery = was;
    return out;
}
