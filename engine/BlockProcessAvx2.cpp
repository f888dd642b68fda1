// The frame loop for processors with AVX2, chosen at run time (BlockProcess.cpp): the
// passes of BlockPasses.h compiled for this target, and a coefficient pass four frames
// wide. Only code below the target line uses AVX, so the DLL still loads and runs on
// any SSE2 processor. Every lane is the coefficient step of WahFilter.h and FastTrig.h
// operation for operation (no fused multiply-add: the target does not allow it), so
// the results equal the SSE2 path's bit for bit.
#include <immintrin.h>

#include "engine/BlockProcess.h"
#include "engine/FastTrig.h"
#include "engine/WahFilter.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "engine/BlockPasses.h"

namespace {

KV_ALWAYS_INLINE __m256d Set4(double v) { return _mm256_set1_pd(v); }
KV_ALWAYS_INLINE __m256d Wide(__m128d v) { return _mm256_broadcastsd_pd(v); }
KV_ALWAYS_INLINE __m256d Ge(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
KV_ALWAYS_INLINE __m256d Le(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
KV_ALWAYS_INLINE __m256d Gt(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }

// fast_trig's Pair, SinTail, CosTail, Kernels and KernelsUnreduced, four lanes.
KV_ALWAYS_INLINE __m256d Pair4(double c0, double c1, __m256d z) {
  return _mm256_add_pd(Set4(c0), _mm256_mul_pd(Set4(c1), z));
}

KV_ALWAYS_INLINE __m256d SinTail4(__m256d z, __m256d z2, __m256d z4) {
  using namespace fast_trig;
  const __m256d low = _mm256_add_pd(Pair4(kS3, kS5, z), _mm256_mul_pd(Pair4(kS7, kS9, z), z2));
  const __m256d high = _mm256_add_pd(Pair4(kS11, kS13, z), _mm256_mul_pd(Pair4(kS15, kS17, z), z2));
  return _mm256_mul_pd(z, _mm256_add_pd(low, _mm256_mul_pd(high, z4)));
}

KV_ALWAYS_INLINE __m256d CosTail4(__m256d z, __m256d z2, __m256d z4) {
  using namespace fast_trig;
  const __m256d low = _mm256_add_pd(Pair4(kC4, kC6, z), _mm256_mul_pd(Pair4(kC8, kC10, z), z2));
  const __m256d high = _mm256_add_pd(Pair4(kC12, kC14, z), _mm256_mul_pd(Set4(kC16), z2));
  return _mm256_add_pd(low, _mm256_mul_pd(high, z4));
}

KV_ALWAYS_INLINE void Kernels4(__m256d hi, __m256d lo, __m256d* ks, __m256d* kc) {
  const __m256d one = Set4(1.0), half = Set4(0.5);
  const __m256d z = _mm256_mul_pd(hi, hi);
  const __m256d z2 = _mm256_mul_pd(z, z);
  const __m256d z4 = _mm256_mul_pd(z2, z2);
  const __m256d hz = _mm256_mul_pd(half, z);
  *ks = _mm256_add_pd(hi, _mm256_add_pd(_mm256_mul_pd(hi, SinTail4(z, z2, z4)),
                                        _mm256_mul_pd(lo, _mm256_sub_pd(one, hz))));
  const __m256d w = _mm256_sub_pd(one, hz);
  *kc = _mm256_add_pd(w, _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(one, w), hz),
                                       _mm256_sub_pd(_mm256_mul_pd(z2, CosTail4(z, z2, z4)),
                                                     _mm256_mul_pd(hi, lo))));
}

KV_ALWAYS_INLINE void KernelsUnreduced4(__m256d hi, __m256d* ks, __m256d* kc) {
  const __m256d one = Set4(1.0), half = Set4(0.5);
  const __m256d z = _mm256_mul_pd(hi, hi);
  const __m256d z2 = _mm256_mul_pd(z, z);
  const __m256d z4 = _mm256_mul_pd(z2, z2);
  const __m256d hz = _mm256_mul_pd(half, z);
  *ks = _mm256_add_pd(hi, _mm256_mul_pd(hi, SinTail4(z, z2, z4)));
  const __m256d w = _mm256_sub_pd(one, hz);
  *kc = _mm256_add_pd(w, _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(one, w), hz),
                                       _mm256_mul_pd(z2, CosTail4(z, z2, z4))));
}

// SinCosPair, four lanes; lanes outside 0..pi go to the library two at a time.
KV_ALWAYS_INLINE void SinCosQuad(__m256d x, __m256d* s, __m256d* c) {
  using namespace fast_trig;
  const __m256d zero = _mm256_setzero_pd();
  const __m256d small = _mm256_and_pd(Ge(x, zero), Le(x, Set4(kPiOver4)));
  if (_mm256_movemask_pd(small) == 15) {
    KernelsUnreduced4(_mm256_add_pd(x, zero), s, c);
    return;
  }
  const __m256d one = Set4(1.0), sign = Set4(-0.0);
  const __m256d above1 = Gt(x, Set4(kPiOver4));
  const __m256d above3 = Gt(x, Set4(k3PiOver4));
  const __m256d k = _mm256_add_pd(_mm256_and_pd(above1, one), _mm256_and_pd(above3, one));
  const __m256d t = _mm256_sub_pd(x, _mm256_mul_pd(k, Set4(kPio2Hi)));
  const __m256d m = _mm256_mul_pd(k, Set4(kPio2Mid));
  const __m256d hi0 = _mm256_sub_pd(t, m);
  const __m256d bv = _mm256_sub_pd(hi0, t);
  const __m256d err = _mm256_sub_pd(_mm256_sub_pd(t, _mm256_sub_pd(hi0, bv)), _mm256_add_pd(m, bv));
  const __m256d lo0 = _mm256_sub_pd(err, _mm256_mul_pd(k, Set4(kPio2Lo)));
  const __m256d hi = _mm256_add_pd(hi0, lo0);
  const __m256d lo = _mm256_sub_pd(lo0, _mm256_sub_pd(hi, hi0));
  __m256d ks, kc;
  Kernels4(hi, lo, &ks, &kc);

  const __m256d swap = _mm256_andnot_pd(above3, above1);
  __m256d rs = _mm256_or_pd(_mm256_and_pd(swap, kc), _mm256_andnot_pd(swap, ks));
  __m256d rc = _mm256_or_pd(_mm256_and_pd(swap, ks), _mm256_andnot_pd(swap, kc));
  rs = _mm256_xor_pd(rs, _mm256_and_pd(above3, sign));
  rc = _mm256_xor_pd(rc, _mm256_and_pd(above1, sign));

  const __m256d inRange = _mm256_and_pd(Ge(x, zero), Le(x, Set4(kPi)));
  if (_mm256_movemask_pd(inRange) != 15) {
    __m128d sLow = _mm256_castpd256_pd128(rs), sHigh = _mm256_extractf128_pd(rs, 1);
    __m128d cLow = _mm256_castpd256_pd128(rc), cHigh = _mm256_extractf128_pd(rc, 1);
    LibraryFallback(_mm256_castpd256_pd128(x), _mm256_castpd256_pd128(inRange), &sLow, &cLow);
    LibraryFallback(_mm256_extractf128_pd(x, 1), _mm256_extractf128_pd(inRange, 1), &sHigh, &cHigh);
    rs = _mm256_insertf128_pd(_mm256_castpd128_pd256(sLow), sHigh, 1);
    rc = _mm256_insertf128_pd(_mm256_castpd128_pd256(cLow), cHigh, 1);
  }
  *s = rs;
  *c = rc;
}

// CoefficientPairStep, four lanes, from the block's setup widened once per pass.
struct QuadSetup {
  __m256d lowGain, gainSpan, outputGain, lowFreq, freqSpan, lowQ, qSpan, rate;
};

struct CoefficientQuad {
  __m256d b0, b1, b2, a1, a2;
};

KV_ALWAYS_INLINE void CoefficientQuadStep(const QuadSetup& k, __m256d L, CoefficientQuad* c) {
  const __m256d one = Set4(1.0), half = Set4(0.5);
  const __m256d oneMinus = _mm256_sub_pd(one, L);
  const __m256d squares = _mm256_add_pd(_mm256_mul_pd(oneMinus, oneMinus), _mm256_mul_pd(L, L));
  const __m256d compensation =
      _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(squares, half), half), half);
  const __m256d S = _mm256_mul_pd(_mm256_add_pd(k.lowGain, _mm256_mul_pd(k.gainSpan, L)),
                                  _mm256_mul_pd(k.outputGain, compensation));
  const __m256d w0 = _mm256_div_pd(
      _mm256_mul_pd(_mm256_add_pd(k.lowFreq, _mm256_mul_pd(k.freqSpan, L)), Set4(6.2831853)),
      k.rate);
  __m256d sinW0, cosW0;
  SinCosQuad(w0, &sinW0, &cosW0);
  const __m256d alpha = _mm256_div_pd(
      sinW0, _mm256_mul_pd(_mm256_add_pd(k.lowQ, _mm256_mul_pd(k.qSpan, L)), Set4(2.0)));
  const __m256d inv = _mm256_div_pd(one, _mm256_add_pd(one, alpha));
  c->b0 = _mm256_mul_pd(_mm256_mul_pd(alpha, S), inv);
  c->b1 = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(alpha, Set4(kZeroSum)), S), inv);
  c->b2 = _mm256_mul_pd(
      _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(alpha, Set4(0.45)), Set4(0.93)), S), inv);
  c->a1 = _mm256_mul_pd(_mm256_mul_pd(Set4(2.0), cosW0), inv);
  c->a2 = _mm256_mul_pd(_mm256_xor_pd(_mm256_sub_pd(one, alpha), Set4(-0.0)), inv);
}

// Pass 2, four frames at a time; the last one to three go through the pair step.
struct QuadCoefficients {
  static void Pass(const CoefficientSetup& k, const double* L, uint32_t frames,
                   CoefficientRun* run) {
    const QuadSetup q{Wide(k.lowGain),  Wide(k.gainSpan), Wide(k.outputGain), Wide(k.lowFreq),
                      Wide(k.freqSpan), Wide(k.lowQ),     Wide(k.qSpan),      Wide(k.rate)};
    CoefficientQuad c;
    uint32_t i = 0;
    for (; i + 3 < frames; i += 4) {
      CoefficientQuadStep(q, _mm256_loadu_pd(L + i), &c);
      _mm256_storeu_pd(run->b0 + i + 1, c.b0);
      _mm256_storeu_pd(run->b1 + i + 1, c.b1);
      _mm256_storeu_pd(run->b2 + i + 1, c.b2);
      _mm256_storeu_pd(run->a1 + i + 1, c.a1);
      _mm256_storeu_pd(run->a2 + i + 1, c.a2);
    }
    PairCoefficients::PassFrom(k, L, i, frames, run);
  }
};

}  // namespace

void ProcessFramesFloatAvx2(float* samples, uint32_t frames, const BlockSetup& setup,
                            DspState* state, BlockMeters* meters) {
  Run<float, QuadCoefficients>(samples, frames, setup, state, meters);
}

void ProcessFramesDoubleAvx2(double* samples, uint32_t frames, const BlockSetup& setup,
                             DspState* state, BlockMeters* meters) {
  Run<double, QuadCoefficients>(samples, frames, setup, state, meters);
}

#pragma GCC pop_options
