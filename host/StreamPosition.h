// Stream positions in sample frames from reference times, defined for every input.
#pragma once
#include <windows.h>
#include <cstdint>

// t × rate / 10 000 000 truncated toward zero, as if computed without overflow; results
// beyond the signed 64-bit range saturate. Splitting t into whole seconds and a remainder
// keeps every intermediate product in range.
inline LONGLONG FramesAtTime(REFERENCE_TIME t, DWORD samplesPerSec) {
  const LONGLONG units = 10000000;
  const LONGLONG seconds = t / units;         // same sign as t, truncated
  const LONGLONG remainder = t % units;       // |remainder| < 10^7
  const LONGLONG rate = samplesPerSec;
  if (rate == 0) return 0;
  if (seconds > INT64_MAX / rate) return INT64_MAX;
  if (seconds < INT64_MIN / rate) return INT64_MIN;
  const LONGLONG whole = seconds * rate;
  const LONGLONG part = remainder * rate / units;   // |part| < rate, same sign as whole
  if (part > 0 && whole > INT64_MAX - part) return INT64_MAX;
  if (part < 0 && whole < INT64_MIN - part) return INT64_MIN;
  return whole + part;
}

// position + frames, saturating at the top of the range.
inline LONGLONG AdvancePosition(LONGLONG position, DWORD frames) {
  return position > INT64_MAX - static_cast<LONGLONG>(frames) ? INT64_MAX
                                                              : position + static_cast<LONGLONG>(frames);
}
