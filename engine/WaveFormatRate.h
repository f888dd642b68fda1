// The derived-value calls for a WAVEFORMATEX, as the COM face of the engine holds its
// stream format: each passes the rate on to the portable call (DerivedValues.h),
// and a null format stays a null format.
#pragma once
#include <windows.h>
#include <mmreg.h>

#include "engine/DerivedValues.h"

namespace wave_format_rate {
inline StreamFormat Of(const WAVEFORMATEX& format) {
  return StreamFormat{static_cast<uint32_t>(format.nSamplesPerSec)};
}
}  // namespace wave_format_rate

inline double StreamRate(const WAVEFORMATEX* format) {
  if (format == nullptr) return StreamRate(static_cast<const StreamFormat*>(nullptr));
  const StreamFormat f = wave_format_rate::Of(*format);
  return StreamRate(&f);
}

inline void PrepareDerivedMemo(const WAVEFORMATEX* format, DerivedMemo* memo) {
  if (format == nullptr) return PrepareDerivedMemo(static_cast<const StreamFormat*>(nullptr), memo);
  const StreamFormat f = wave_format_rate::Of(*format);
  PrepareDerivedMemo(&f, memo);
}

inline void ComputeDerivedValues(const ParamBlock& live, const WAVEFORMATEX* format,
                                 DerivedValues* d, DerivedMemo* memo = nullptr) {
  if (format == nullptr)
    return ComputeDerivedValues(live, static_cast<const StreamFormat*>(nullptr), d, memo);
  const StreamFormat f = wave_format_rate::Of(*format);
  ComputeDerivedValues(live, &f, d, memo);
}
