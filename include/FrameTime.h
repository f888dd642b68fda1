// Conversions between sample frames and reference time (100-ns units) that stay defined
// for every input: results saturate at the ends of the signed 64-bit range, and a rate
// that is not a positive finite number falls back to kFallbackSampleRate (StreamUnits.h).
#pragma once
#include <windows.h>

#include <cmath>
#include <cstdint>

#include "StreamUnits.h"

// t × rate / 10 000 000 truncated toward zero, as if computed without overflow; results
// beyond the signed 64-bit range saturate. Splitting t into whole seconds and a remainder
// keeps every intermediate product in range.
inline LONGLONG FramesAtTime(REFERENCE_TIME t, DWORD samplesPerSec) {
  const LONGLONG units = kUnitsPerSecond;
  const LONGLONG seconds = t / units;    // same sign as t, truncated
  const LONGLONG remainder = t % units;  // |remainder| < 10^7
  const LONGLONG rate = samplesPerSec;
  if (rate == 0) return 0;
  if (seconds > INT64_MAX / rate) return INT64_MAX;
  if (seconds < INT64_MIN / rate) return INT64_MIN;
  const LONGLONG whole = seconds * rate;
  const LONGLONG part = remainder * rate / units;  // |part| < rate, same sign as whole
  if (part > 0 && whole > INT64_MAX - part) return INT64_MAX;
  if (part < 0 && whole < INT64_MIN - part) return INT64_MIN;
  return whole + part;
}

// position + frames, saturating at the top of the range.
inline LONGLONG AdvancePosition(LONGLONG position, DWORD frames) {
  return position > INT64_MAX - static_cast<LONGLONG>(frames)
             ? INT64_MAX
             : position + static_cast<LONGLONG>(frames);
}

// Samples per 100-ns unit for a rate in samples per second.
inline double SamplesPer100ns(double samplesPerSec) {
  const double rate =
      (std::isfinite(samplesPerSec) && samplesPerSec > 0.0) ? samplesPerSec : kFallbackSampleRate;
  return rate / static_cast<double>(kUnitsPerSecond);
}

// Truncates toward zero, saturating instead of overflowing; NaN gives 0.
inline REFERENCE_TIME TruncToReferenceTime(double t) {
  if (std::isnan(t)) return 0;
  if (t >= 9223372036854775807.0) return INT64_MAX;  // the literal rounds to 2^63
  if (t <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<REFERENCE_TIME>(t);
}

// The start of the sample frame that contains time, rounded to whole 100-ns units.
inline REFERENCE_TIME SnapToFrameStart(REFERENCE_TIME time, double samplesPer100ns) {
  const double frame = std::trunc(static_cast<double>(time) * samplesPer100ns);
  return TruncToReferenceTime(frame / samplesPer100ns + 0.5);
}

// The reference time of frame position, rounded.
inline REFERENCE_TIME FrameToReferenceTime(LONGLONG position, double samplesPer100ns) {
  return TruncToReferenceTime(static_cast<double>(position) / samplesPer100ns + 0.5);
}
