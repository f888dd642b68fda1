// What the process holds, counted the way this platform allows: its kernel handles
// (GetHandleInformation over the handle values), GDI objects (GetObjectType over the
// object table's indexes), windows (IsWindow over the window table) and the busy blocks
// of its heaps (HeapWalk). GetGuiResources and GetProcessHandleCount answer 0 here.
#pragma once
#include <windows.h>

#include <string>

struct ResourceCounts {
  long handles = 0;
  long gdiObjects = 0;
  long windows = 0;
  long heapBlocks = 0;
  long long heapBytes = 0;
};

ResourceCounts CountResources();
// Each count on its own, for checks that want only one (the tests' leak checks).
long CountKernelHandles();
long CountGdiObjects();
// The busy blocks of the process's heaps and the bytes they hold.
void CountHeaps(long* blocks, long long* bytes);
// "" when after holds no more than before (heap bytes within slack), else what grew.
std::string ResourceGrowth(const ResourceCounts& before, const ResourceCounts& after,
                           long long heapSlack);
