// Bullet's own heap. Bullet takes every block through a free-list arena in size classes, one set of
// lists per thread: a block Bullet lets go of is kept for its next request of that size, so once a
// world has been made and its room prepared, the steps of play (pairs found and lost, tree nodes,
// collision algorithms, manifolds) take nothing from the process's heap. Blocks the arena lacks come
// from an upstream pair of functions (malloc and free unless a process, such as a test counting every
// allocation, routes them elsewhere); blocks above the largest class go straight to it.
#pragma once

#include <cstddef>

namespace engine {

using BulletAllocFunction = void* (*)(std::size_t size);
using BulletFreeFunction = void (*)(void* block);

// Where the arena takes its blocks from (and gives big ones back to); null restores malloc and
// free. Set it before the first world is made and leave it for the rest of the process: a block is
// freed by the function that made it.
void RouteBulletAllocations(BulletAllocFunction alloc, BulletFreeFunction free);

// Makes sure the calling thread's arena holds at least `blocks` free blocks of each of its two
// smallest classes (tree nodes, small lists) and fewer of the larger ones (half as many each class
// up, and never fewer than 8): spare room for what Bullet asks of a world while it plays. The world calls it
// as colliders come in, in steps, so that the room is made while a level loads.
void ReserveBulletBlocks(std::size_t blocks);

// Makes sure the calling thread's arena holds at least `count` free blocks for requests of `bytes`
// (nothing above the largest class: those go upstream). For the objects a level is known to make in
// play (bodies and colliders switched on later), reserved while it loads.
void ReserveBulletBlocksOf(std::size_t bytes, std::size_t count);

}  // namespace engine
