/*
 * Counts what the process holds and words the growth between two such counts. CountResources fills
 * a ResourceCounts by probing possible handle values and table indexes one by one and by walking
 * the heaps; ResourceGrowth then turns two of them into one line of text, empty when nothing grew.
 */
#include "tools/validate/ResourceCounts.h"

#include <cstdio>

namespace {

const ULONG_PTR kHandleLimit = 0x20000;   // kernel handles are multiples of 4 below this
const ULONG_PTR kTableEntries = 0x10000;  // GDI and window tables: 16-bit indexes

long CountOwnWindows() {
  const DWORD self = GetCurrentProcessId();
  long n = 0;
  for (ULONG_PTR i = 1; i < kTableEntries; ++i) {
    HWND w = reinterpret_cast<HWND>(i);
    if (!IsWindow(w)) continue;
    DWORD pid = 0;
    // Window handles of other processes pass IsWindow too, so the owner's process id decides.
    GetWindowThreadProcessId(w, &pid);
    if (pid == self) ++n;
  }
  return n;
}

}  // namespace

long CountKernelHandles() {
  long n = 0;
  for (ULONG_PTR h = 4; h < kHandleLimit; h += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) ++n;
  }
  return n;
}

// An index with no generation bits names the entry whatever its generation.
long CountGdiObjects() {
  long n = 0;
  for (ULONG_PTR i = 1; i < kTableEntries; ++i)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(i)) != 0) ++n;
  return n;
}

// Adds to *blocks and *bytes without clearing them, so the caller must start both at zero.
void CountHeaps(long* blocks, long long* bytes) {
  HANDLE heaps[128];
  const DWORD count = GetProcessHeaps(128, heaps);
  // GetProcessHeaps returns the full number of heaps even when the array is too small, hence the
  // second bound.
  for (DWORD i = 0; i < count && i < 128; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    entry.lpData = nullptr;
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
        ++*blocks;
        *bytes += entry.cbData;
      }
    }
    HeapUnlock(heaps[i]);
  }
}

ResourceCounts CountResources() {
  ResourceCounts c;
  c.handles = CountKernelHandles();
  c.gdiObjects = CountGdiObjects();
  c.windows = CountOwnWindows();
  CountHeaps(&c.heapBlocks, &c.heapBytes);
  return c;
}

std::string ResourceGrowth(const ResourceCounts& before, const ResourceCounts& after,
                           long long heapSlack) {
  std::string grown;
  char text[96];
  auto note = [&](const char* what, long long b, long long a) {
    std::snprintf(text, sizeof text, "%s%s %lld -> %lld", grown.empty() ? "" : ", ", what, b, a);
    grown += text;
  };
  if (after.handles > before.handles) note("handles", before.handles, after.handles);
  if (after.gdiObjects > before.gdiObjects)
    note("GDI objects", before.gdiObjects, after.gdiObjects);
  if (after.windows > before.windows) note("windows", before.windows, after.windows);
  // Only heap bytes get an allowance: with a slack of 1000, a rise from 5000 to 6000 passes and
  // 6001 is reported. heapBlocks is not compared.
  if (after.heapBytes > before.heapBytes + heapSlack)
    note("heap bytes", before.heapBytes, after.heapBytes);
  return grown;
}
