#include "engine/physics/BulletAllocator.h"

#include <LinearMath/btAlignedAllocator.h>

namespace engine {

void RouteBulletAllocations(BulletAllocFunction alloc, BulletFreeFunction free) {
    // Bullet's default aligned allocator takes its blocks from these, so one pair covers both.
    btAlignedAllocSetCustom(alloc, free);
}

}  // namespace engine
