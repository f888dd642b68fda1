// Sine and cosine of the coefficient step, two arguments at once in one SSE2
// register. Arguments in 0..pi (every centre frequency up to half the rate) take a
// branch-free polynomial path within one unit in the last place of the exact result; any other
// argument goes to the library. Each lane's result depends on its own argument only.
#pragma once
#include <emmintrin.h>

#include "engine/ForceInline.h"

namespace fast_trig {

// pi/2 in three parts: 33 bits, the next 33 bits, and the 53 after them, so that
// x - k*pi/2 is found to far more than double precision for k = 0, 1, 2.
constexpr double kPio2Hi = 0x1.921fb544p+0;
constexpr double kPio2Mid = 0x1.0b4611a6p-34;
constexpr double kPio2Lo = 0x1.3198a2e037073p-69;
constexpr double kPi = 3.141592653589793;  // the double nearest pi
constexpr double kPiOver4 = 0.7853981633974483;
constexpr double k3PiOver4 = 2.356194490192345;

// Taylor coefficients (-1)^k / (2k+1)! and (-1)^k / (2k)!, enough terms for |x| <= pi/4.
constexpr double kS3 = -1.0 / 6.0;
constexpr double kS5 = 1.0 / 120.0;
constexpr double kS7 = -1.0 / 5040.0;
constexpr double kS9 = 1.0 / 362880.0;
constexpr double kS11 = -1.0 / 39916800.0;
constexpr double kS13 = 1.0 / 6227020800.0;
constexpr double kS15 = -1.0 / 1307674368000.0;
constexpr double kS17 = 1.0 / 355687428096000.0;
constexpr double kC4 = 1.0 / 24.0;
constexpr double kC6 = -1.0 / 720.0;
constexpr double kC8 = 1.0 / 40320.0;
constexpr double kC10 = -1.0 / 3628800.0;
constexpr double kC12 = 1.0 / 479001600.0;
constexpr double kC14 = -1.0 / 87178291200.0;
constexpr double kC16 = 1.0 / 20922789888000.0;

// Out of line: lanes outside 0..pi (or NaN) take the library's values.
void LibraryFallback(__m128d x, __m128d inRange, __m128d* s, __m128d* c);

}  // namespace fast_trig

// The lane type of the kernels for any SSE2 processor: two doubles per operation. The
// kernels (TrigLanes.h, CoefficientLanes.h) are written once over a lane type; a wider
// one (the AVX2 frame loop's) provides the same operations with the same instructions'
// semantics, so every lane gives the same bits at any width.
struct Sse2Lanes {
  using V = __m128d;
  static constexpr int kWidth = 2;
  static KV_ALWAYS_INLINE V Set(double v) { return _mm_set1_pd(v); }
  static KV_ALWAYS_INLINE V Zero() { return _mm_setzero_pd(); }
  static KV_ALWAYS_INLINE V Load(const double* p) { return _mm_loadu_pd(p); }
  static KV_ALWAYS_INLINE void Store(double* p, V v) { _mm_storeu_pd(p, v); }
  static KV_ALWAYS_INLINE V Add(V a, V b) { return _mm_add_pd(a, b); }
  static KV_ALWAYS_INLINE V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static KV_ALWAYS_INLINE V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static KV_ALWAYS_INLINE V Div(V a, V b) { return _mm_div_pd(a, b); }
  static KV_ALWAYS_INLINE V And(V a, V b) { return _mm_and_pd(a, b); }
  static KV_ALWAYS_INLINE V AndNot(V a, V b) { return _mm_andnot_pd(a, b); }  // ~a & b
  static KV_ALWAYS_INLINE V Or(V a, V b) { return _mm_or_pd(a, b); }
  static KV_ALWAYS_INLINE V Xor(V a, V b) { return _mm_xor_pd(a, b); }
  static KV_ALWAYS_INLINE V Ge(V a, V b) { return _mm_cmpge_pd(a, b); }
  static KV_ALWAYS_INLINE V Le(V a, V b) { return _mm_cmple_pd(a, b); }
  static KV_ALWAYS_INLINE V Gt(V a, V b) { return _mm_cmpgt_pd(a, b); }
  static KV_ALWAYS_INLINE bool All(V mask) { return _mm_movemask_pd(mask) == 3; }
  static KV_ALWAYS_INLINE void Fallback(V x, V inRange, V* s, V* c) {
    fast_trig::LibraryFallback(x, inRange, s, c);
  }
};

namespace sse2_kernel {
#include "engine/TrigLanes.h"
}  // namespace sse2_kernel

// s = sin(x), c = cos(x) lane by lane.
KV_ALWAYS_INLINE void SinCosPair(__m128d x, __m128d* s, __m128d* c) {
  sse2_kernel::SinCosLanes<Sse2Lanes>(x, s, c);
}

// One argument.
KV_ALWAYS_INLINE void SinCos(double x, double* s, double* c) {
  __m128d vs, vc;
  SinCosPair(_mm_set1_pd(x), &vs, &vc);
  *s = _mm_cvtsd_f64(vs);
  *c = _mm_cvtsd_f64(vc);
}
