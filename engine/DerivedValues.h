// The values the filter step, the sweep and the output mix derive from the parameters
// and the stream's rate, computed once per change; the wah filter's kernel is in
// WahFilter.h.
#pragma once
#include <cstdint>

#include "StreamUnits.h"
#include "engine/ParamBlock.h"

// What the derived values read of a stream's format. A null format means none is set.
struct StreamFormat {
  uint32_t samplesPerSec;  // may be 0: computed as kFallbackSampleRate
};

// Everything that depends only on the parameters and the rate, computed once per
// change by UpdateCoefficients.
struct DerivedValues {
  double rate;            // r
  double lfoIncrement;    // 1 / samples per beat
  double thresholdLevel;  // dB("Threshold")
  double sensitivity;     // ("Wah" / 100) / threshold level
  double attack;          // 1 - T("Attack")
  double release;         // T("Release")
  double allpass;         // c = (t - 1) / (t + 1), t = tan(pi * 320 / r), r at least 640
  double lowFreq, lowQ, lowGain;
  double highFreq, highQ, highGain;
  double outputGain;  // dB("Output") * 4.5
  double wetGain;     // "Mix" * 0.01
  double dryGain;     // 1 - wet gain
};

// The rate for the coefficient step: nSamplesPerSec, or kFallbackSampleRate without a usable format.
double StreamRate(const StreamFormat* format);

// The derived values that cost a library call, kept for the streaming thread: a
// table of the decay factor T(ms) over the range of "Attack" and "Release" at one
// rate, and the all-pass coefficient with the rate it was computed for. Every kept
// value is the result of the same call with the same arguments, so nothing differs
// from computing afresh.
struct DerivedMemo {
  static constexpr int kDecayMin = 10;
  static constexpr int kDecayMax = 2000;
  double decayRate;                         // fs of the table; 0: no table
  double decay[kDecayMax - kDecayMin + 1];  // T(ms) at decayRate
  bool allpassValid;
  double allpassRate;
  double allpass;  // c at allpassRate
};

// Makes the decay table for the format's rate unless the memo holds it already. It
// takes some two thousand pow calls, so the engine does it when a stream starts.
void PrepareDerivedMemo(const StreamFormat* format, DerivedMemo* memo);

// Fills d from the live block and the stream format (null when none is set). With a
// memo, the decay factors come from its table when that was made for the stream's
// rate, and the all-pass coefficient is recomputed only when the rate changed.
void ComputeDerivedValues(const ParamBlock& live, const StreamFormat* format, DerivedValues* d,
                          DerivedMemo* memo = nullptr);
