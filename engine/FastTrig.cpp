/*
 * Replaces the lanes whose mask is clear with the library's sine and cosine, and hands back the
 * other lanes' results exactly as they came in.
 */
#include "engine/FastTrig.h"

#include <cmath>

namespace fast_trig {

void LibraryFallback(__m128d x, __m128d inRange, __m128d* s, __m128d* c) {
  alignas(16) double xs[2], ss[2], cs[2];
  _mm_store_pd(xs, x);
  _mm_store_pd(ss, *s);
  _mm_store_pd(cs, *c);
  const int fast = _mm_movemask_pd(inRange);
  for (int lane = 0; lane < 2; ++lane) {
    if (fast & (1 << lane)) continue;
    ss[lane] = std::sin(xs[lane]);
    cs[lane] = std::cos(xs[lane]);
  }
  *s = _mm_load_pd(ss);
  *c = _mm_load_pd(cs);
}

}  // namespace fast_trig
