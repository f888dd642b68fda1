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

// -(0.45 + 0.93) summed in double: the two zeros' sum, one ulp beyond the double
// nearest -1.38. Used as one constant.
constexpr double kZeroSum = -(0.45 + 0.93);
static_assert(kZeroSum == -1.3800000000000001, "the zeros' sum as summed in double");

// The per-block terms of the coefficient step, each in both lanes.
struct CoefficientSetup {
  __m128d lowGain, gainSpan;  // gL, gH - gL
  __m128d outputGain;         // gO
  __m128d lowFreq, freqSpan;  // fL, fH - fL, each limited to kFrequencyLimit r
  __m128d lowQ, qSpan;        // qL, qH - qL
  __m128d rate;               // r
};

inline void MakeCoefficientSetup(const DerivedValues& d, double rate, CoefficientSetup* k) {
  k->lowGain = _mm_set1_pd(d.lowGain);
  k->gainSpan = _mm_set1_pd(d.highGain - d.lowGain);
  k->outputGain = _mm_set1_pd(d.outputGain);
  // Limited here, with the rate the block computes with, so the limit always
  // matches the w0 it protects.
  const double top = kFrequencyLimit * rate;
  const double lowFreq = d.lowFreq < top ? d.lowFreq : top;
  const double highFreq = d.highFreq < top ? d.highFreq : top;
  k->lowFreq = _mm_set1_pd(lowFreq);
  k->freqSpan = _mm_set1_pd(highFreq - lowFreq);
  k->lowQ = _mm_set1_pd(d.lowQ);
  k->qSpan = _mm_set1_pd(d.highQ - d.lowQ);
  k->rate = _mm_set1_pd(rate);
}

// The coefficient step for shaped position L at rate r, in this order of operations:
//   S     = (gL + (gH - gL) L) (gO ((((1 - L)^2 + L^2) 0.5 0.5) + 0.5))
//   w0    = (fL + (fH - fL) L) 6.2831853 / r
//   alpha = sin(w0) / ((qL + (qH - qL) L) 2)
//   inv   = 1 / (1 + alpha)
//   b0 = (alpha S) inv,  b1 = ((alpha kZeroSum) S) inv,  b2 = (((alpha 0.45) 0.93) S) inv
//   a1 = 2 cos(w0) inv,  a2 = -(1 - alpha) inv
// (gH - gL), (fH - fL) and (qH - qL) are the same every frame and come from the
// setup. Two frames go at once, one per lane, each lane operation for operation the
// formulas above, so no result depends on the pairing.
struct CoefficientPair {
  __m128d b0, b1, b2, a1, a2;
};

KV_ALWAYS_INLINE void CoefficientPairStep(const CoefficientSetup& k, __m128d L,
                                          CoefficientPair* c) {
  const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
  // S = (gL + (gH - gL) L) (gO ((((1 - L)^2 + L^2) 0.5 0.5) + 0.5))
  const __m128d oneMinus = _mm_sub_pd(one, L);
  const __m128d squares = _mm_add_pd(_mm_mul_pd(oneMinus, oneMinus), _mm_mul_pd(L, L));
  const __m128d compensation = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(squares, half), half), half);
  const __m128d S = _mm_mul_pd(_mm_add_pd(k.lowGain, _mm_mul_pd(k.gainSpan, L)),
                               _mm_mul_pd(k.outputGain, compensation));
  // w0 = (fL + (fH - fL) L) 6.2831853 / r
  const __m128d w0 = _mm_div_pd(
      _mm_mul_pd(_mm_add_pd(k.lowFreq, _mm_mul_pd(k.freqSpan, L)), _mm_set1_pd(6.2831853)), k.rate);
  __m128d sinW0, cosW0;
  SinCosPair(w0, &sinW0, &cosW0);
  // alpha = sin w0 / ((qL + (qH - qL) L) 2)
  const __m128d alpha =
      _mm_div_pd(sinW0, _mm_mul_pd(_mm_add_pd(k.lowQ, _mm_mul_pd(k.qSpan, L)), _mm_set1_pd(2.0)));
  const __m128d inv = _mm_div_pd(one, _mm_add_pd(one, alpha));
  c->b0 = _mm_mul_pd(_mm_mul_pd(alpha, S), inv);
  c->b1 = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(alpha, _mm_set1_pd(kZeroSum)), S), inv);
  c->b2 = _mm_mul_pd(
      _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(alpha, _mm_set1_pd(0.45)), _mm_set1_pd(0.93)), S), inv);
  c->a1 = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), cosW0), inv);
  c->a2 = _mm_mul_pd(_mm_xor_pd(_mm_sub_pd(one, alpha), _mm_set1_pd(-0.0)), inv);
}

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
  st->s = (h - st->s) * 0.7 + st->s;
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
  st->s = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(h, st->s), _mm_set1_pd(0.7)), st->s);
  *dry = E;
  return st->s;
}
