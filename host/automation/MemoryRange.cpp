#include "host/automation/MemoryRange.h"

#include <cstdint>

namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Walks the regions that cover [start, start + bytes): each must be committed, have one
// of the wanted protections and be no guard page (touching one would change its state).
bool RangeHasAccess(const void* start, SIZE_T bytes, DWORD wanted) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(start);
  if (start == nullptr) return false;
  if (bytes == 0) return true;
  if (bytes - 1 > UINTPTR_MAX - first) return false;  // the range wraps the address space
  const uintptr_t last = first + (bytes - 1);

  uintptr_t at = first;
  for (;;) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) return false;
    if (info.State != MEM_COMMIT) return false;
    if (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
    if ((info.Protect & wanted) == 0) return false;
    const uintptr_t regionBase = reinterpret_cast<uintptr_t>(info.BaseAddress);
    const uintptr_t regionLast = regionBase + (info.RegionSize - 1);
    if (regionLast >= last) return true;
    at = regionLast + 1;
  }
}

}  // namespace

bool IsReadableRange(const void* start, SIZE_T bytes) {
  return RangeHasAccess(start, bytes, kReadable);
}

bool IsWritableRange(void* start, SIZE_T bytes) { return RangeHasAccess(start, bytes, kWritable); }
