/*
 * Prepares the sweep's per-block inputs and its start state, which also replaces a state gone
 * non-finite.
 */
#include "engine/Sweep.h"

#include <cmath>

void MakeSweepSetup(const DerivedValues& d, int wah, SweepSetup* out) {
  // With "Wah" at 0 the guard makes the manual glide settle near 1e-30, above the denormals.
  out->manualTarget = ClampParam(kParamWah, wah) / 100.0 + kDenormalGuard;
  out->lfoIncrement = d.lfoIncrement;
  out->thresholdLevel = d.thresholdLevel;
  out->sensitivity = d.sensitivity;
  out->attack = d.attack;
  out->release = d.release;
}

double InitialSweepState(int mode, int wah) {
  wah = ClampParam(kParamWah, wah);
  switch (mode) {
    // "Wah" 50 gives phase 0.25, which SweepStep doubles to position 0.5.
    case kModeAutoWah: return wah / 200.0;  // the triangle starts at the "Wah" position, rising
    case kModeTriggered: return 0.0;
    default: return wah / 100.0;
  }
}

void RestartSweepIfNotANumber(double* sweep, int mode, int wah) {
  // Infinity restarts the sweep too, not just NaN.
  if (!std::isfinite(*sweep)) *sweep = InitialSweepState(mode, wah);
}
