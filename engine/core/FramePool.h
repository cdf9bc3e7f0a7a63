// Memory for routine frames (the coroutines' own state) and other small things made in play (tween
// nodes, through PoolAllocator), so that starting a routine or a tween takes no heap allocation. Blocks come
// in a few size classes, each a free list; the runtime fills the lists when a scene loads and a list that
// runs dry grows by one block, so a level's worth of routines costs nothing after the first load. Every block
// remembers its pool, so a frame may be freed after its runtime is gone (the pool then lives until its last
// block comes back).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace engine {

class FramePool {
  public:
    // Size classes in bytes (a frame larger than the last comes from the heap).
    static constexpr std::array<std::size_t, 5> kClasses{128, 256, 512, 1024, 2048};

    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // A block of at least n bytes from the current runtime's pool (from the heap with no runtime).
    static void* Allocate(std::size_t n);
    static void Free(void* block) noexcept;

    // Makes sure each class has at least `free` blocks waiting (the two smallest four times that).
    void Prepare(std::size_t free);
    // Blocks handed out and not yet back.
    std::size_t outstanding() const { return outstanding_; }
    // Gives the pool up: it frees itself now, or when its last outstanding block comes back.
    void Release();

  private:
    struct Header;
    ~FramePool();
    void* Take(std::size_t cls);
    void Give(Header* h) noexcept;

    std::array<std::vector<void*>, kClasses.size()> free_;
    std::vector<void*> blocks_;  // every block made, for the release
    std::size_t outstanding_ = 0;
    bool released_ = false;
};

// A standard allocator over the current runtime's pool, for std::allocate_shared and containers of
// things made in play.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(FramePool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { FramePool::Free(p); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace engine
