// The sweep: where between Low and High the wah filter sits, frame by frame.
// One state value p serves all three modes, so a mode change keeps it.
#pragma once
#include "engine/ParamTable.h"
#include "engine/WahFilter.h"

// The float constant 1e-6 widened to double: below it a releasing envelope is 0.
constexpr double kReleaseFloor = static_cast<double>(1e-6f);

// Per-block inputs of the sweep step.
struct SweepSetup {
  double manualTarget;  // "Wah" / 100 + guard
  double lfoIncrement;
  double thresholdLevel;
  double sensitivity;
  double attack;
  double release;
};

// Builds the block's sweep inputs from the derived values and the live "Wah".
void MakeSweepSetup(const DerivedValues& d, int wah, SweepSetup* out);

// p at a stream start, from the live "Mode" and "Wah".
double InitialSweepState(int mode, int wah);

// A sweep state that is not a number (after Inf or NaN input) starts again from its
// start value, as at a stream start; any other is left as it is.
void RestartSweepIfNotANumber(double* sweep, int mode, int wah);

// Smoothstep shaping 3o^2 - 2o^3, flat at both ends.
KV_ALWAYS_INLINE double ShapeSweep(double o) { return (3.0 - (o + o)) * (o * o); }

// The Triggered envelope's step from env: rising tells whether the level is above the
// threshold (its excess over it > 0), and drive = sensitivity * excess.
KV_ALWAYS_INLINE double TriggeredStep(const SweepSetup& s, bool rising, double drive, double env) {
  if (rising) {
    env = (drive - env) * s.attack + env;
    if (env > 1.0) env = 1.0;
  } else {
    env = s.release * env;
    if (env < kReleaseFloor) env = 0.0;
  }
  return env;
}

// One step of the sweep for level w; returns the raw position o.
KV_ALWAYS_INLINE double SweepStep(int mode, const SweepSetup& s, double w, double* p) {
  double o;
  switch (mode) {
    case kModeAutoWah: {
      const double phase = *p;
      o = phase < 0.5 ? 2.0 * phase : 2.0 * (1.0 - phase);
      double next = phase + s.lfoIncrement;
      // A branch, not a select: the turn comes once a period, and a select would put a
      // compare and a blend into the chain of phases, frame after frame.
      if (__builtin_expect(next >= 1.0, 0)) {
        next = 0.0;
        __asm__ volatile("" : "+x"(next));
      }
      *p = next;
      return o;
    }
    case kModeTriggered: {
      const double excess = w - s.thresholdLevel;
      *p = TriggeredStep(s, excess > 0.0, s.sensitivity * excess, *p);
      return *p;
    }
    default:  // kModeManual
      o = (s.manualTarget - *p) * 0.001 + *p;
      *p = o;
      return o;
  }
}
