// The kernel handles of this process. GetProcessHandleCount answers 0 under Wine, so
// every value that names a handle is counted.
#pragma once
#include <windows.h>

inline int CountKernelHandles() {
  int count = 0;
  for (ULONG_PTR value = 4; value < 0x20000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}
