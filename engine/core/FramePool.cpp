#include "engine/core/FramePool.h"

#include "engine/core/Runtime.h"

#include <cstdlib>
#include <new>

namespace engine {

// In front of every block: its pool (null: from the heap) and its class. 16 bytes, so the frame behind
// it keeps the alignment of any fundamental type.
struct alignas(std::max_align_t) FramePool::Header {
    FramePool* pool;
    std::size_t cls;
};

namespace {
constexpr std::size_t kNoClass = FramePool::kClasses.size();

std::size_t ClassOf(std::size_t n) {
    for (std::size_t i = 0; i < FramePool::kClasses.size(); ++i) {
        if (n <= FramePool::kClasses[i])
            return i;
    }
    return kNoClass;
}

void* NewBlock(std::size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    return p;
}
}  // namespace

FramePool::~FramePool() {
    for (void* b : blocks_)
        std::free(b);
}

void FramePool::Prepare(std::size_t free) {
    for (std::size_t c = 0; c < kClasses.size(); ++c) {
        // The two smallest classes serve the many small things (tween nodes, named-method tables,
        // short routines): four times the room.
        const std::size_t want = c < 2 ? 4 * free : free;
        free_[c].reserve(want);
        while (free_[c].size() < want) {
            void* b = NewBlock(sizeof(Header) + kClasses[c]);
            blocks_.push_back(b);
            free_[c].push_back(b);
        }
    }
    // Room for every block to come back (Give cannot allocate), blocks handed out included.
    for (auto& list : free_) {
        if (list.capacity() < blocks_.size())
            list.reserve(2 * blocks_.size());
    }
}

void* FramePool::Take(std::size_t cls) {
    void* b;
    if (free_[cls].empty()) {
        b = NewBlock(sizeof(Header) + kClasses[cls]);
        blocks_.push_back(b);
        if (free_[cls].capacity() < blocks_.size())  // room for every block to come back
            free_[cls].reserve(2 * blocks_.size());
    } else {
        b = free_[cls].back();
        free_[cls].pop_back();
    }
    ++outstanding_;
    auto* h = static_cast<Header*>(b);
    h->pool = this;
    h->cls = cls;
    return h + 1;
}

void FramePool::Give(Header* h) noexcept {
    free_[h->cls].push_back(h);  // the list has room: every block fits into it
    --outstanding_;
    if (released_ && outstanding_ == 0)
        delete this;
}

void FramePool::Release() {
    released_ = true;
    if (outstanding_ == 0)
        delete this;
}

void* FramePool::Allocate(std::size_t n) {
    std::size_t cls = ClassOf(n);
    Runtime* rt = Runtime::TryCurrent();
    if (rt && cls != kNoClass)
        return rt->routineFrames().Take(cls);
    auto* h = static_cast<Header*>(NewBlock(sizeof(Header) + n));
    h->pool = nullptr;
    h->cls = kNoClass;
    return h + 1;
}

void FramePool::Free(void* block) noexcept {
    if (!block)
        return;
    Header* h = static_cast<Header*>(block) - 1;
    if (h->pool)
        h->pool->Give(h);
    else
        std::free(h);
}

}  // namespace engine
