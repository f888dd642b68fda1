// Checks that a caller's memory range may be read or written, without touching it,
// so a bad pointer from a host is refused instead of faulting inside the plug-in.
#pragma once
#include <windows.h>

bool IsReadableRange(const void* start, SIZE_T bytes);
bool IsWritableRange(void* start, SIZE_T bytes);
