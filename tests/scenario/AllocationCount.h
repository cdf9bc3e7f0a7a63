// Every operator new of the test process, counted (the replacement lives in AllocationCount.cpp).
#pragma once

namespace brimtest {

// Heap allocations through operator new since the process started.
long HeapAllocations();

}  // namespace brimtest
