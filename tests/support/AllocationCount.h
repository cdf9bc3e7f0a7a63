// Every heap allocation of a test process, counted per thread: the whole malloc family (malloc, calloc,
// realloc, memalign, aligned_alloc, posix_memalign, valloc), every form of operator new, and Bullet's
// own allocator, routed here. A test reads the count before and after the code it checks. Linking
// this (the brim_alloc_count object library) replaces the process's allocator functions.
#pragma once

#include <string>
#include <vector>

namespace brimtest {

// Heap allocations made by the calling thread since it started (Bullet's included).
long HeapAllocations();
// Of those, the ones made through operator new: C++ code's own, where a C library under it (a GL
// driver) allocates as it pleases.
long NewAllocations();
// Of those, the ones Bullet made through its own allocator.
long BulletAllocations();

// Records the call stack of the calling thread's next allocation; TracedAllocation() then describes
// it (empty while none was caught). For saying where an unwanted allocation comes from; skipBullet
// passes over Bullet's own.
void TraceNextAllocation(bool skipBullet = false);
std::string TracedAllocation();

// Records the call stacks of every allocation the calling thread makes until it is called again with
// false (up to a fixed number of them: recording allocates nothing). TracedAllocations() then
// describes each, Bullet's marked; for finding every allocation of a stretch of code, not only the
// first.
void TraceEveryAllocation(bool on);
std::vector<std::string> TracedAllocations();

}  // namespace brimtest
