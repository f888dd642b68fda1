// Conversions between sample frames and reference time (100-ns units) that stay defined
// for every input: results saturate at the ends of the signed 64-bit range, and a rate
// that is not a positive finite number falls back to 44 100 Hz.
#pragma once
#include <windows.h>

#include <cmath>
#include <cstdint>

// Samples per 100-ns unit for a rate in samples per second.
inline double SamplesPer100ns(double samplesPerSec) {
  const double rate = (std::isfinite(samplesPerSec) && samplesPerSec > 0.0) ? samplesPerSec : 44100.0;
  return rate / 10000000.0;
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
