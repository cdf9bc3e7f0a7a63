#include "engine/physics/BulletAllocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstdlib>

namespace engine {

namespace {

BulletAllocFunction gUpAlloc = nullptr;
BulletFreeFunction gUpFree = nullptr;

void* UpAlloc(std::size_t n) {
    return gUpAlloc ? gUpAlloc(n) : std::malloc(n);
}
void UpFree(void* p) {
    if (gUpFree) {
        gUpFree(p);
    } else {
        std::free(p);
    }
}

// Each block starts with a header naming its class, which keeps the payload 16-byte aligned.
constexpr std::size_t kHeader = 16;
// The small classes are Bullet's objects, tree nodes and small lists; the large ones its walks'
// stacks grown for one call (a tree walk past 128 nodes deep) and its lists grown once (the pair
// cache, the solver's pools), so that a block let go of is there for the next.
constexpr std::size_t kClassSize[] = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
constexpr int kClasses = 9;
constexpr std::uint32_t kBig = 0xffu;  // above the largest class: straight from upstream

struct alignas(16) Header {
    std::uint32_t cls;
    Header* next;  // while free
};
static_assert(sizeof(Header) <= kHeader);

int ClassOf(std::size_t n) {
    for (int c = 0; c < kClasses; ++c) {
        if (n <= kClassSize[c])
            return c;
    }
    return -1;
}

Header* NewBlock(int c) {
    auto* h = static_cast<Header*>(UpAlloc(kClassSize[c] + kHeader));
    if (h)
        h->cls = static_cast<std::uint32_t>(c);
    return h;
}

// One thread's free lists. Blocks freed on another
// thread than the one that made them join that thread's lists (each block is its own upstream
// allocation, so any thread may give it back).
struct Lists {
    Header* head[kClasses] = {};
    ~Lists();
};

thread_local bool tListsGone = false;  // after the thread's lists went: blocks go straight back
thread_local Lists tLists;

Lists::~Lists() {
    tListsGone = true;
    for (Header*& h : head) {
        while (h) {
            Header* next = h->next;
            UpFree(h);
            h = next;
        }
    }
}

void* ArenaAlloc(std::size_t n) {
    int c = ClassOf(n);
    Header* h = nullptr;
    if (c < 0) {
        h = static_cast<Header*>(UpAlloc(n + kHeader));
        if (!h)
            return nullptr;
        h->cls = kBig;
    } else if (!tListsGone && tLists.head[c]) {
        h = tLists.head[c];
        tLists.head[c] = h->next;
    } else {
        h = NewBlock(c);
        if (!h)
            return nullptr;
    }
    return reinterpret_cast<char*>(h) + kHeader;
}

void ArenaFree(void* p) {
    if (!p)
        return;
    auto* h = reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader);
    if (h->cls == kBig || tListsGone) {
        UpFree(h);
        return;
    }
    int c = static_cast<int>(h->cls);
    h->next = tLists.head[c];
    tLists.head[c] = h;
}

// Bullet is given the arena before anything can allocate through it, and keeps it.
struct Install {
    Install() { btAlignedAllocSetCustom(ArenaAlloc, ArenaFree); }
};
const Install gInstall;

}  // namespace

void RouteBulletAllocations(BulletAllocFunction alloc, BulletFreeFunction free) {
    gUpAlloc = alloc;
    gUpFree = free;
}

namespace {
void ReserveClass(int c, std::size_t want) {
    std::size_t free = 0;
    for (Header* h = tLists.head[c]; h && free < want; h = h->next)
        ++free;
    for (; free < want; ++free) {
        Header* h = NewBlock(c);
        if (!h)
            return;
        h->next = tLists.head[c];
        tLists.head[c] = h;
    }
}
}  // namespace

void ReserveBulletBlocks(std::size_t blocks) {
    if (tListsGone)
        return;
    // Tree nodes and small lists (the two smallest classes) are most of what play asks for.
    for (int c = 0; c < kClasses; ++c) {
        std::size_t want = c < 2 ? blocks : blocks >> (c - 1);
        ReserveClass(c, want < 8 ? 8 : want);
    }
}

namespace {
// Bullet asks for room to align the object too (a pointer and up to 15 bytes).
int ClassOfObject(std::size_t bytes) {
    return ClassOf(bytes + sizeof(void*) + 15);
}
}  // namespace

void ReserveBulletBlocksOf(std::size_t bytes, std::size_t count) {
    int c = ClassOfObject(bytes);
    if (!tListsGone && c >= 0)
        ReserveClass(c, count);
}

}  // namespace engine
