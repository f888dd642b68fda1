// The wah filter: a resonant two-pole section with two real zeros whose frequency,
// Q and gain glide between the Low and High settings, then a first-order high-pass
// (half the difference to a first-order all-pass) and a fixed one-pole smoother.
// One coefficient set serves both channels; each channel keeps its own state.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include "IQvPlugInProp.h"
#include "engine/FastTrig.h"

// Added to every input sample and every all-pass output so the recursive state never
// sinks into denormal values: the float constant 1e-30 widened to double.
constexpr double kDenormalGuard = static_cast<double>(1e-30f);

// Rate the engine computes with when no format is set or the format says 0 Hz.
constexpr double kFallbackRate = 44100.0;

struct WahCoefficients {
  double b0, b1, b2, a1, a2;
};

struct WahChannel {
  double x1, x2;  // resonator inputs, last and the one before
  double y1, y2;  // resonator outputs
  double ap;      // all-pass output
  double yp;      // all-pass previous input
  double s;       // smoother output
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
  double allpass;         // c = (t - 1) / (t + 1), t = tan(pi * 320 / r)
  double lowFreq, lowQ, lowGain;
  double highFreq, highQ, highGain;
  double outputGain;      // dB("Output") * 4.5
  double wetGain;         // "Mix" * 0.01
  double dryGain;         // 1 - wet gain
};

// The rate for the coefficient step: nSamplesPerSec, or 44100 without a usable format.
double StreamRate(const WAVEFORMATEX* format);

// Fills d from the live block and the stream format (null when none is set).
void ComputeDerivedValues(const ParamBlock& live, const WAVEFORMATEX* format, DerivedValues* d);

// State after a stream start: b0 = 1, everything else 0, so the first sample passes
// the resonator unchanged.
void ResetWahFilter(WahCoefficients* c, WahChannel* channel1, WahChannel* channel2);

// -(0.45 + 0.93) summed in double: the two zeros' sum, one ulp beyond the double
// nearest -1.38. Used as one constant.
constexpr double kZeroSum = -(0.45 + 0.93);

// Gain S of the coefficient step at shaped position L.
inline double WahGain(const DerivedValues& d, double L) {
  double oneMinus = 1.0 - L;
  return (d.lowGain + (d.highGain - d.lowGain) * L) *
         (d.outputGain * ((((oneMinus * oneMinus + L * L) * 0.5 * 0.5)) + 0.5));
}

// Coefficients for shaped position L at rate r, once per frame.
inline void CoefficientStep(const DerivedValues& d, double rate, double L, WahCoefficients* c) {
  const double S = WahGain(d, L);
  const double w0 = (d.lowFreq + (d.highFreq - d.lowFreq) * L) * 6.2831853 / rate;
  double sinW0, cosW0;
  SinCos(w0, &sinW0, &cosW0);
  const double alpha = sinW0 / ((d.lowQ + (d.highQ - d.lowQ) * L) * 2.0);
  const double inv = 1.0 / (1.0 + alpha);
  c->b0 = (alpha * S) * inv;
  c->b1 = ((alpha * kZeroSum) * S) * inv;
  c->b2 = (((alpha * 0.45) * 0.93) * S) * inv;
  c->a1 = 2.0 * cosW0 * inv;
  c->a2 = -(1.0 - alpha) * inv;
}

// One input sample x of one channel; returns the wet value and stores the dry value
// (x + guard) in *dry.
inline double ChannelStep(const WahCoefficients& c, double allpass, WahChannel* st, double x,
                          double* dry) {
  const double E = x + kDenormalGuard;
  const double y = c.b0 * E + c.b1 * st->x1 + c.b2 * st->x2 + c.a1 * st->y1 + c.a2 * st->y2;
  st->x2 = st->x1;
  st->y2 = st->y1;
  st->x1 = E;
  st->y1 = y;
  st->ap = ((y - st->ap) * allpass + st->yp) + kDenormalGuard;
  st->yp = y;
  const double h = (y - st->ap) * 0.5;
  st->s = (h - st->s) * 0.7 + st->s;
  *dry = E;
  return st->s;
}
