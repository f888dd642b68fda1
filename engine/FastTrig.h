// Sine and cosine of the coefficient step, two arguments at once in one SSE2
// register. Arguments in 0..pi (every centre frequency up to half the rate) take a
// branch-free polynomial path accurate to the last bit of the C library; any other
// argument goes to the library. Each lane's result depends on its own argument only.
#pragma once
#include <emmintrin.h>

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

#define KV_TRIG_INLINE inline __attribute__((always_inline))

KV_TRIG_INLINE __m128d Set(double v) { return _mm_set1_pd(v); }

// Polynomial in z with both lanes, Horner's scheme.
KV_TRIG_INLINE __m128d SinTail(__m128d z) {
  __m128d p = _mm_add_pd(Set(kS15), _mm_mul_pd(z, Set(kS17)));
  p = _mm_add_pd(Set(kS13), _mm_mul_pd(z, p));
  p = _mm_add_pd(Set(kS11), _mm_mul_pd(z, p));
  p = _mm_add_pd(Set(kS9), _mm_mul_pd(z, p));
  p = _mm_add_pd(Set(kS7), _mm_mul_pd(z, p));
  p = _mm_add_pd(Set(kS5), _mm_mul_pd(z, p));
  p = _mm_add_pd(Set(kS3), _mm_mul_pd(z, p));
  return _mm_mul_pd(z, p);
}

KV_TRIG_INLINE __m128d CosTail(__m128d z) {
  __m128d q = _mm_add_pd(Set(kC14), _mm_mul_pd(z, Set(kC16)));
  q = _mm_add_pd(Set(kC12), _mm_mul_pd(z, q));
  q = _mm_add_pd(Set(kC10), _mm_mul_pd(z, q));
  q = _mm_add_pd(Set(kC8), _mm_mul_pd(z, q));
  q = _mm_add_pd(Set(kC6), _mm_mul_pd(z, q));
  return _mm_add_pd(Set(kC4), _mm_mul_pd(z, q));
}

}  // namespace fast_trig

// s = sin(x), c = cos(x) lane by lane.
KV_TRIG_INLINE void SinCosPair(__m128d x, __m128d* s, __m128d* c) {
  using namespace fast_trig;
  const __m128d one = Set(1.0), half = Set(0.5), sign = Set(-0.0);
  // k = 0 up to pi/4, 1 up to 3pi/4, else 2; x - k*pi/2 as hi + lo. k*kPio2Hi is
  // exact and so is its difference to x; the rest is an exact two-sum. For k = 0
  // every step is exact and gives hi = x, lo = 0.
  const __m128d above1 = _mm_cmpgt_pd(x, Set(kPiOver4));
  const __m128d above3 = _mm_cmpgt_pd(x, Set(k3PiOver4));
  const __m128d k = _mm_add_pd(_mm_and_pd(above1, one), _mm_and_pd(above3, one));
  const __m128d t = _mm_sub_pd(x, _mm_mul_pd(k, Set(kPio2Hi)));
  const __m128d m = _mm_mul_pd(k, Set(kPio2Mid));
  const __m128d hi0 = _mm_sub_pd(t, m);
  const __m128d bv = _mm_sub_pd(hi0, t);
  const __m128d err = _mm_sub_pd(_mm_sub_pd(t, _mm_sub_pd(hi0, bv)), _mm_add_pd(m, bv));
  const __m128d lo0 = _mm_sub_pd(err, _mm_mul_pd(k, Set(kPio2Lo)));
  const __m128d hi = _mm_add_pd(hi0, lo0);
  const __m128d lo = _mm_sub_pd(lo0, _mm_sub_pd(hi, hi0));
  const __m128d z = _mm_mul_pd(hi, hi);

  // sin(hi + lo) = hi + (hi * tail + lo * (1 - z/2)).
  const __m128d ks = _mm_add_pd(
      hi, _mm_add_pd(_mm_mul_pd(hi, SinTail(z)), _mm_mul_pd(lo, _mm_sub_pd(one, _mm_mul_pd(half, z)))));
  // cos(hi + lo) = 1 - z/2 + ..., carrying the rounding error of 1 - z/2.
  const __m128d hz = _mm_mul_pd(half, z);
  const __m128d w = _mm_sub_pd(one, hz);
  const __m128d kc = _mm_add_pd(
      w, _mm_add_pd(_mm_sub_pd(_mm_sub_pd(one, w), hz),
                    _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(z, z), CosTail(z)), _mm_mul_pd(hi, lo))));

  // k = 1: (cos, -sin) of the reduced argument; k = 2: (-sin, -cos).
  const __m128d swap = _mm_andnot_pd(above3, above1);
  __m128d rs = _mm_or_pd(_mm_and_pd(swap, kc), _mm_andnot_pd(swap, ks));
  __m128d rc = _mm_or_pd(_mm_and_pd(swap, ks), _mm_andnot_pd(swap, kc));
  rs = _mm_xor_pd(rs, _mm_and_pd(above3, sign));
  rc = _mm_xor_pd(rc, _mm_and_pd(above1, sign));

  const __m128d inRange = _mm_and_pd(_mm_cmpge_pd(x, _mm_setzero_pd()), _mm_cmple_pd(x, Set(kPi)));
  if (_mm_movemask_pd(inRange) != 3) LibraryFallback(x, inRange, &rs, &rc);
  *s = rs;
  *c = rc;
}

// One argument.
KV_TRIG_INLINE void SinCos(double x, double* s, double* c) {
  __m128d vs, vc;
  SinCosPair(_mm_set1_pd(x), &vs, &vc);
  *s = _mm_cvtsd_f64(vs);
  *c = _mm_cvtsd_f64(vc);
}
