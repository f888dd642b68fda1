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

KV_ALWAYS_INLINE __m128d Set(double v) { return _mm_set1_pd(v); }

// The polynomials in z by Estrin's scheme: pairs of terms first, then z^2 and z^4,
// so the dependency chain is three multiply-adds deep instead of seven.
KV_ALWAYS_INLINE __m128d Pair(double c0, double c1, __m128d z) {
  return _mm_add_pd(Set(c0), _mm_mul_pd(Set(c1), z));
}

// z (S3 + S5 z + ... + S17 z^7): sin(x) / x - 1 for z = x^2.
KV_ALWAYS_INLINE __m128d SinTail(__m128d z, __m128d z2, __m128d z4) {
  const __m128d low = _mm_add_pd(Pair(kS3, kS5, z), _mm_mul_pd(Pair(kS7, kS9, z), z2));
  const __m128d high = _mm_add_pd(Pair(kS11, kS13, z), _mm_mul_pd(Pair(kS15, kS17, z), z2));
  return _mm_mul_pd(z, _mm_add_pd(low, _mm_mul_pd(high, z4)));
}

// C4 + C6 z + ... + C16 z^6: (cos(x) - 1 + z/2) / z^2 for z = x^2.
KV_ALWAYS_INLINE __m128d CosTail(__m128d z, __m128d z2, __m128d z4) {
  const __m128d low = _mm_add_pd(Pair(kC4, kC6, z), _mm_mul_pd(Pair(kC8, kC10, z), z2));
  const __m128d high = _mm_add_pd(Pair(kC12, kC14, z), _mm_mul_pd(Set(kC16), z2));
  return _mm_add_pd(low, _mm_mul_pd(high, z4));
}

// sin and cos of hi + lo, |hi| <= pi/4:
//   sin = hi + (hi * tail + lo * (1 - z/2)),
//   cos = 1 - z/2 + z^2 * tail - hi * lo, carrying the rounding error of 1 - z/2.
KV_ALWAYS_INLINE void Kernels(__m128d hi, __m128d lo, __m128d* ks, __m128d* kc) {
  const __m128d one = Set(1.0), half = Set(0.5);
  const __m128d z = _mm_mul_pd(hi, hi);
  const __m128d z2 = _mm_mul_pd(z, z);
  const __m128d z4 = _mm_mul_pd(z2, z2);
  const __m128d hz = _mm_mul_pd(half, z);
  *ks = _mm_add_pd(
      hi, _mm_add_pd(_mm_mul_pd(hi, SinTail(z, z2, z4)), _mm_mul_pd(lo, _mm_sub_pd(one, hz))));
  const __m128d w = _mm_sub_pd(one, hz);
  *kc =
      _mm_add_pd(w, _mm_add_pd(_mm_sub_pd(_mm_sub_pd(one, w), hz),
                               _mm_sub_pd(_mm_mul_pd(z2, CosTail(z, z2, z4)), _mm_mul_pd(hi, lo))));
}

// The same with lo = 0, for arguments that need no reduction. Bit for bit what
// Kernels gives for (x + 0, +0): every term of lo is then +0 and drops out.
KV_ALWAYS_INLINE void KernelsUnreduced(__m128d hi, __m128d* ks, __m128d* kc) {
  const __m128d one = Set(1.0), half = Set(0.5);
  const __m128d z = _mm_mul_pd(hi, hi);
  const __m128d z2 = _mm_mul_pd(z, z);
  const __m128d z4 = _mm_mul_pd(z2, z2);
  const __m128d hz = _mm_mul_pd(half, z);
  *ks = _mm_add_pd(hi, _mm_mul_pd(hi, SinTail(z, z2, z4)));
  const __m128d w = _mm_sub_pd(one, hz);
  *kc = _mm_add_pd(
      w, _mm_add_pd(_mm_sub_pd(_mm_sub_pd(one, w), hz), _mm_mul_pd(z2, CosTail(z, z2, z4))));
}

}  // namespace fast_trig

// s = sin(x), c = cos(x) lane by lane.
KV_ALWAYS_INLINE void SinCosPair(__m128d x, __m128d* s, __m128d* c) {
  using namespace fast_trig;
  const __m128d zero = _mm_setzero_pd();
  // Up to pi/4 (every centre frequency up to an eighth of the rate) no reduction.
  const __m128d small = _mm_and_pd(_mm_cmpge_pd(x, zero), _mm_cmple_pd(x, Set(kPiOver4)));
  if (_mm_movemask_pd(small) == 3) {
    KernelsUnreduced(_mm_add_pd(x, zero), s, c);
    return;
  }
  // k = 0 up to pi/4, 1 up to 3pi/4, else 2; x - k*pi/2 as hi + lo. k*kPio2Hi is
  // exact and so is its difference to x; the rest is an exact two-sum. For k = 0
  // every step is exact and gives hi = x + 0, lo = +0.
  const __m128d one = Set(1.0), sign = Set(-0.0);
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
  __m128d ks, kc;
  Kernels(hi, lo, &ks, &kc);

  // k = 1: (cos, -sin) of the reduced argument; k = 2: (-sin, -cos).
  const __m128d swap = _mm_andnot_pd(above3, above1);
  __m128d rs = _mm_or_pd(_mm_and_pd(swap, kc), _mm_andnot_pd(swap, ks));
  __m128d rc = _mm_or_pd(_mm_and_pd(swap, ks), _mm_andnot_pd(swap, kc));
  rs = _mm_xor_pd(rs, _mm_and_pd(above3, sign));
  rc = _mm_xor_pd(rc, _mm_and_pd(above1, sign));

  const __m128d inRange = _mm_and_pd(_mm_cmpge_pd(x, zero), _mm_cmple_pd(x, Set(kPi)));
  if (_mm_movemask_pd(inRange) != 3) LibraryFallback(x, inRange, &rs, &rc);
  *s = rs;
  *c = rc;
}

// One argument.
KV_ALWAYS_INLINE void SinCos(double x, double* s, double* c) {
  __m128d vs, vc;
  SinCosPair(_mm_set1_pd(x), &vs, &vc);
  *s = _mm_cvtsd_f64(vs);
  *c = _mm_cvtsd_f64(vc);
}
