// The wah filter: a resonant two-pole section with two real zeros whose frequency,
// Q and gain glide between the Low and High settings, then a first-order high-pass
// (half the difference to a first-order all-pass) and a fixed one-pole smoother.
// One coefficient set serves both channels; each channel keeps its own state.
#pragma once
#include <emmintrin.h>

#include "engine/DerivedValues.h"
#include "engine/FastTrig.h"
#include "engine/ForceInline.h"

// Added to every input sample and every all-pass output so the recursive state never
// sinks into denormal values: the float constant 1e-30 widened to double.
constexpr double kDenormalGuard = static_cast<double>(1e-30f);

// The resonator's frequency never goes beyond this fraction of the rate: from half
// the rate on, its poles reach the unit circle (sin w0 <= 0, or cos w0 rounding to
// -1) and the output grows without bound. The fraction is just below a half and
// above every whole-hertz setting under half of any rate up to 8001 Hz (no other
// rate lets a 4000 Hz setting come near half of it), so every setting below half
// the rate keeps its results bit for bit.
constexpr double kFrequencyLimit = 0.49995;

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

// State after a stream start: b0 = 1, everything else 0, so the first sample passes
// the resonator unchanged.
void ResetWahFilter(WahCoefficients* c, WahChannel* channel1, WahChannel* channel2);

// A channel state this far beyond full scale (200 dB) comes only from a resonator driven
// unstable, or from Inf or NaN input.
constexpr double kRunawayLimit = 1e10;

// True when a value of the channel's state is beyond kRunawayLimit or not a number.
// The frame loop asks at the end of every chunk, so it is inline and branch-free.
KV_ALWAYS_INLINE bool WahChannelRunaway(const WahChannel& channel) {
  const double values[] = {channel.x1, channel.x2, channel.y1, channel.y2,
                           channel.ap, channel.yp, channel.s};
  bool runaway = false;
  for (double v : values) runaway |= !(__builtin_fabs(v) < kRunawayLimit);  // NaN fails too
  return runaway;
}

// The resonator's two real zeros, and 2 pi to eight digits, as the coefficient step
// has always used it.
constexpr double kZeroLow = 0.45;
constexpr double kZeroHigh = 0.93;
constexpr double kTwoPiEightDigits = 6.2831853;

// -(0.45 + 0.93) summed in double: the two zeros' sum, one ulp beyond the double
// nearest -1.38. Used as one constant.
constexpr double kZeroSum = -(kZeroLow + kZeroHigh);
static_assert(kZeroSum == -1.3800000000000001, "the zeros' sum as summed in double");

// The smoother's factor: s += (h - s) 0.7.
constexpr double kSmoothing = 0.7;

// The per-block terms of the coefficient step.
struct CoefficientSetup {
  double lowGain, gainSpan;  // gL, gH - gL
  double outputGain;         // gO
  double lowFreq, freqSpan;  // fL, fH - fL, each limited to kFrequencyLimit r
  double lowQ, qSpan;        // qL, qH - qL
  double rate;               // r
};

inline void MakeCoefficientSetup(const DerivedValues& d, double rate, CoefficientSetup* k) {
  k->lowGain = d.lowGain;
  k->gainSpan = d.highGain - d.lowGain;
  k->outputGain = d.outputGain;
  // Limited here, with the rate the block computes with, so the limit always
  // matches the w0 it protects.
  const double top = kFrequencyLimit * rate;
  const double lowFreq = d.lowFreq < top ? d.lowFreq : top;
  const double highFreq = d.highFreq < top ? d.highFreq : top;
  k->lowFreq = lowFreq;
  k->freqSpan = highFreq - lowFreq;
  k->lowQ = d.lowQ;
  k->qSpan = d.highQ - d.lowQ;
  k->rate = rate;
}

// The coefficient step, written once over a lane type (CoefficientLanes.h); here for
// any SSE2 processor, two frames at once.
namespace sse2_kernel {
#include "engine/CoefficientLanes.h"
}  // namespace sse2_kernel

// One input sample x of one channel; returns the wet value and stores the dry value
// (x + guard) in *dry.
KV_ALWAYS_INLINE double ChannelStep(const WahCoefficients& c, double allpass, WahChannel* st,
                                    double x, double* dry) {
  const double E = x + kDenormalGuard;
  const double y = c.b0 * E + c.b1 * st->x1 + c.b2 * st->x2 + c.a1 * st->y1 + c.a2 * st->y2;
  st->x2 = st->x1;
  st->y2 = st->y1;
  st->x1 = E;
  st->y1 = y;
  st->ap = ((y - st->ap) * allpass + st->yp) + kDenormalGuard;
  st->yp = y;
  const double h = (y - st->ap) * 0.5;
  st->s = (h - st->s) * kSmoothing + st->s;
  *dry = E;
  return st->s;
}

// Both channels of a stereo frame at once: lane 0 is channel 1, lane 1 channel 2,
// each lane exactly the scalar channel step. Returns the wet values, stores the dry.
struct WahChannelPair {
  __m128d x1, x2, y1, y2, ap, yp, s;
};

KV_ALWAYS_INLINE __m128d ChannelPairStep(__m128d b0, __m128d b1, __m128d b2, __m128d a1, __m128d a2,
                                         __m128d allpass, WahChannelPair* st, __m128d x,
                                         __m128d* dry) {
  const __m128d guard = _mm_set1_pd(kDenormalGuard);
  const __m128d E = _mm_add_pd(x, guard);
  __m128d y = _mm_add_pd(_mm_mul_pd(b0, E), _mm_mul_pd(b1, st->x1));
  y = _mm_add_pd(y, _mm_mul_pd(b2, st->x2));
  y = _mm_add_pd(y, _mm_mul_pd(a1, st->y1));
  y = _mm_add_pd(y, _mm_mul_pd(a2, st->y2));
  st->x2 = st->x1;
  st->y2 = st->y1;
  st->x1 = E;
  st->y1 = y;
  st->ap = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(y, st->ap), allpass), st->yp), guard);
  st->yp = y;
  const __m128d h = _mm_mul_pd(_mm_sub_pd(y, st->ap), _mm_set1_pd(0.5));
  st->s = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(h, st->s), _mm_set1_pd(kSmoothing)), st->s);
  *dry = E;
  return st->s;
}
