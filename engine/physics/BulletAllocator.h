// Bullet's own heap: by default it calls malloc and free itself; a process (a test counting every
// allocation) can route it through functions of its own. Set it before the first world is made, and
// leave it for the rest of the process: blocks are freed by the function that made them.
#pragma once

#include <cstddef>

namespace engine {

using BulletAllocFunction = void* (*)(std::size_t size);
using BulletFreeFunction = void (*)(void* block);

// Every allocation Bullet makes (its aligned ones included, which it carves from these) goes through
// alloc and free; null restores Bullet's default.
void RouteBulletAllocations(BulletAllocFunction alloc, BulletFreeFunction free);

}  // namespace engine
