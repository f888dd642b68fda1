// The frame loop for processors with AVX2, chosen at run time (BlockProcess.cpp): the
// passes of BlockPasses.h and the kernels of TrigLanes.h and CoefficientLanes.h compiled
// for this target, with a coefficient pass four frames wide. Only code below the target
// line uses AVX, so the DLL still loads and runs on any SSE2 processor. The four-wide
// lane type does each operation of the two-wide one with the same instruction's
// semantics (no fused multiply-add: the target does not allow it), so the results equal
// the SSE2 path's bit for bit.
#include <immintrin.h>

#include "engine/BlockProcess.h"
#include "engine/FastTrig.h"
#include "engine/WahFilter.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

struct Avx2Lanes {
  using V = __m256d;
  static constexpr int kWidth = 4;
  static KV_ALWAYS_INLINE V Set(double v) { return _mm256_set1_pd(v); }
  static KV_ALWAYS_INLINE V Zero() { return _mm256_setzero_pd(); }
  static KV_ALWAYS_INLINE V Load(const double* p) { return _mm256_loadu_pd(p); }
  static KV_ALWAYS_INLINE void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static KV_ALWAYS_INLINE V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static KV_ALWAYS_INLINE V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static KV_ALWAYS_INLINE V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static KV_ALWAYS_INLINE V Div(V a, V b) { return _mm256_div_pd(a, b); }
  static KV_ALWAYS_INLINE V And(V a, V b) { return _mm256_and_pd(a, b); }
  static KV_ALWAYS_INLINE V AndNot(V a, V b) { return _mm256_andnot_pd(a, b); }  // ~a & b
  static KV_ALWAYS_INLINE V Or(V a, V b) { return _mm256_or_pd(a, b); }
  static KV_ALWAYS_INLINE V Xor(V a, V b) { return _mm256_xor_pd(a, b); }
  // The predicates of SSE2's cmpgepd, cmplepd and cmpgtpd.
  static KV_ALWAYS_INLINE V Ge(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
  static KV_ALWAYS_INLINE V Le(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
  static KV_ALWAYS_INLINE V Gt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
  static KV_ALWAYS_INLINE bool All(V mask) { return _mm256_movemask_pd(mask) == 15; }
  // Lanes outside 0..pi go to the library two at a time.
  static KV_ALWAYS_INLINE void Fallback(V x, V inRange, V* s, V* c) {
    __m128d sLow = _mm256_castpd256_pd128(*s), sHigh = _mm256_extractf128_pd(*s, 1);
    __m128d cLow = _mm256_castpd256_pd128(*c), cHigh = _mm256_extractf128_pd(*c, 1);
    fast_trig::LibraryFallback(_mm256_castpd256_pd128(x), _mm256_castpd256_pd128(inRange), &sLow,
                               &cLow);
    fast_trig::LibraryFallback(_mm256_extractf128_pd(x, 1), _mm256_extractf128_pd(inRange, 1),
                               &sHigh, &cHigh);
    *s = _mm256_insertf128_pd(_mm256_castpd128_pd256(sLow), sHigh, 1);
    *c = _mm256_insertf128_pd(_mm256_castpd128_pd256(cLow), cHigh, 1);
  }
};

namespace avx2_kernel {
#include "engine/TrigLanes.h"
#include "engine/CoefficientLanes.h"
}  // namespace avx2_kernel

}  // namespace

// BlockPasses.h may use 256-bit steps here (a target pragma defines no macros in C++).
#define KV_PASSES_AVX2 1
#include "engine/BlockPasses.h"

namespace {

// Pass 2, four frames at a time.
using QuadCoefficients = WideCoefficients<Avx2Lanes, avx2_kernel::CoefficientSetupLanes<Avx2Lanes>>;

}  // namespace

void ProcessFramesFloatAvx2(float* samples, uint32_t frames, const BlockSetup& setup,
                            DspState* state, BlockMeters* meters) {
  Run<float, QuadCoefficients>(samples, frames, setup, state, meters);
}

void ProcessFramesDoubleAvx2(double* samples, uint32_t frames, const BlockSetup& setup,
                             DspState* state, BlockMeters* meters) {
  Run<double, QuadCoefficients>(samples, frames, setup, state, meters);
}

void ProcessFramesPcm16Avx2(int16_t* samples, uint32_t frames, const BlockSetup& setup,
                            DspState* state, BlockMeters* meters) {
  Run<int16_t, QuadCoefficients>(samples, frames, setup, state, meters);
}

#pragma GCC pop_options
