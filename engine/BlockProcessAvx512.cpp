// The frame loop for processors with AVX-512, chosen at run time (BlockProcess.cpp): the
// passes of BlockPasses.h compiled for this target, with a coefficient pass eight frames
// wide. As in BlockProcessAvx2.cpp, the eight-wide lane type does each operation of the
// two-wide one with the same instruction's semantics and the target contracts nothing
// into a fused multiply-add, so the results equal the SSE2 path's bit for bit.
#include <immintrin.h>

#include "engine/BlockProcess.h"
#include "engine/FastTrig.h"
#include "engine/WahFilter.h"

#pragma GCC push_options
#pragma GCC target("avx512f")

namespace {

struct Avx512Lanes {
  using V = __m512d;
  static constexpr int kWidth = 8;
  static KV_ALWAYS_INLINE __m512i Bits(V v) { return _mm512_castpd_si512(v); }
  static KV_ALWAYS_INLINE V Pd(__m512i v) { return _mm512_castsi512_pd(v); }
  static KV_ALWAYS_INLINE V Mask(__mmask8 m) {
    return Pd(_mm512_maskz_mov_epi64(m, _mm512_set1_epi64(-1)));
  }
  static KV_ALWAYS_INLINE V Set(double v) { return _mm512_set1_pd(v); }
  static KV_ALWAYS_INLINE V Zero() { return _mm512_setzero_pd(); }
  static KV_ALWAYS_INLINE V Load(const double* p) { return _mm512_loadu_pd(p); }
  static KV_ALWAYS_INLINE void Store(double* p, V v) { _mm512_storeu_pd(p, v); }
  static KV_ALWAYS_INLINE V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static KV_ALWAYS_INLINE V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static KV_ALWAYS_INLINE V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static KV_ALWAYS_INLINE V Div(V a, V b) { return _mm512_div_pd(a, b); }
  // Bitwise operations on the integer view (AVX-512F has no double forms of them).
  static KV_ALWAYS_INLINE V And(V a, V b) { return Pd(Bits(a) & Bits(b)); }
  static KV_ALWAYS_INLINE V AndNot(V a, V b) { return Pd(~Bits(a) & Bits(b)); }  // ~a & b
  static KV_ALWAYS_INLINE V Or(V a, V b) { return Pd(Bits(a) | Bits(b)); }
  static KV_ALWAYS_INLINE V Xor(V a, V b) { return Pd(Bits(a) ^ Bits(b)); }
  // The predicates of SSE2's cmpgepd, cmplepd and cmpgtpd, as all-ones lanes.
  static KV_ALWAYS_INLINE V Ge(V a, V b) { return Mask(_mm512_cmp_pd_mask(a, b, _CMP_GE_OS)); }
  static KV_ALWAYS_INLINE V Le(V a, V b) { return Mask(_mm512_cmp_pd_mask(a, b, _CMP_LE_OS)); }
  static KV_ALWAYS_INLINE V Gt(V a, V b) { return Mask(_mm512_cmp_pd_mask(a, b, _CMP_GT_OS)); }
  static KV_ALWAYS_INLINE bool All(V mask) {
    return _mm512_test_epi64_mask(Bits(mask), Bits(mask)) == 0xFF;
  }
  // Lanes outside 0..pi go to the library two at a time.
  static KV_ALWAYS_INLINE void Fallback(V x, V inRange, V* s, V* c) {
    alignas(64) double xs[8], rs[8], ss[8], cs[8];
    _mm512_store_pd(xs, x);
    _mm512_store_pd(rs, inRange);
    _mm512_store_pd(ss, *s);
    _mm512_store_pd(cs, *c);
    for (int i = 0; i < 8; i += 2) {
      __m128d sPair = _mm_load_pd(ss + i), cPair = _mm_load_pd(cs + i);
      fast_trig::LibraryFallback(_mm_load_pd(xs + i), _mm_load_pd(rs + i), &sPair, &cPair);
      _mm_store_pd(ss + i, sPair);
      _mm_store_pd(cs + i, cPair);
    }
    *s = _mm512_load_pd(ss);
    *c = _mm512_load_pd(cs);
  }
};

namespace avx512_kernel {
#include "engine/TrigLanes.h"
#include "engine/CoefficientLanes.h"
}  // namespace avx512_kernel

}  // namespace

// BlockPasses.h may use 256-bit steps here (a target pragma defines no macros in C++).
#define KV_PASSES_AVX2 1
#include "engine/BlockPasses.h"

namespace {

// Pass 2, eight frames at a time.
using OctCoefficients =
    WideCoefficients<Avx512Lanes, avx512_kernel::CoefficientSetupLanes<Avx512Lanes>>;

}  // namespace

void ProcessFramesFloatAvx512(float* samples, uint32_t frames, const BlockSetup& setup,
                              DspState* state, BlockMeters* meters) {
  Run<float, OctCoefficients>(samples, frames, setup, state, meters);
}

void ProcessFramesDoubleAvx512(double* samples, uint32_t frames, const BlockSetup& setup,
                               DspState* state, BlockMeters* meters) {
  Run<double, OctCoefficients>(samples, frames, setup, state, meters);
}

void ProcessFramesPcm16Avx512(int16_t* samples, uint32_t frames, const BlockSetup& setup,
                              DspState* state, BlockMeters* meters) {
  Run<int16_t, OctCoefficients>(samples, frames, setup, state, meters);
}

#pragma GCC pop_options
