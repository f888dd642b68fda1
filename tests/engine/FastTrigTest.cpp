// Our sine and cosine against the C library over the coefficient step's range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/FastTrig.h"

namespace {

// Distance in units in the last place between two doubles of any sign.
int64_t UlpDistance(double a, double b) {
  int64_t ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  if (ia < 0) ia = INT64_MIN - ia;
  if (ib < 0) ib = INT64_MIN - ib;
  return ia > ib ? ia - ib : ib - ia;
}

std::vector<double> ArgumentsOverRange() {
  const double pi = 3.141592653589793;
  std::vector<double> xs;
  const int kGrid = 1 << 20;
  for (int i = 0; i <= kGrid; ++i) xs.push_back(pi * i / kGrid);
  // Neighbourhoods of the range ends and of the branch points, where the argument
  // reduction and the kernels meet.
  const double anchors[] = {0.0, pi / 4, pi / 2, 3 * pi / 4, pi, 1e-300, 1e-8, 1e-3};
  for (double a : anchors) {
    double lo = a, hi = a;
    for (int k = 0; k < 2000; ++k) {
      lo = std::nextafter(lo, -1.0);
      hi = std::nextafter(hi, 10.0);
      if (lo >= 0.0) xs.push_back(lo);
      if (hi <= pi) xs.push_back(hi);
    }
  }
  // Pseudo-random arguments with every mantissa pattern.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    xs.push_back(pi * static_cast<double>(state >> 11) * 0x1p-53);
  }
  return xs;
}

// The library reduces its argument with a short pi (the x87 way): its absolute error
// near x = pi reaches about 4e-21, a fraction 3e-5 of sin(pi) as a double, so near the
// zeros of sine (pi) and cosine (pi/2) it is no yardstick. Where the result is at
// least kLibraryReliable in magnitude that error is below a thousandth of an ulp and
// we compare with the library; closer to a zero we compare with the reflection
// sin(pi - x) = cos(x - pi/2) = d - d^3/6 + d^5/120, d carried in two doubles.
constexpr double kLibraryReliable = 0x1p-13;

// pi and pi/2 as a double plus the remainder.
constexpr double kPiHi = 3.141592653589793, kPiLo = 1.2246467991473532e-16;
constexpr double kHalfPiHi = 1.5707963267948966, kHalfPiLo = 6.123233995736766e-17;

// sin(a - x) for x close to a = hi + lo (exact difference hi - x by Sterbenz).
double SineOfSmallDifference(double hi, double lo, double x) {
  const double d = (hi - x) + lo;
  const double d2 = d * d;
  return d - d * d2 * (1.0 / 6.0 - d2 / 120.0);
}

struct Worst {
  int64_t ulps = 0;
  double at = 0.0;
  void Note(double got, double want, double x) {
    const int64_t u = UlpDistance(got, want);
    if (u > ulps) ulps = u, at = x;
  }
};

TEST(FastTrig, WithinOneUlpFromZeroToPi) {
  Worst sinLib, cosLib, sinNearPi, cosNearHalfPi;
  for (double x : ArgumentsOverRange()) {
    double s, c;
    SinCos(x, &s, &c);
    const double libSin = std::sin(x), libCos = std::cos(x);
    if (std::fabs(libSin) >= kLibraryReliable)
      sinLib.Note(s, libSin, x);
    else if (x > 1.0)
      sinNearPi.Note(s, SineOfSmallDifference(kPiHi, kPiLo, x), x);
    else
      sinLib.Note(s, libSin, x);  // small x: the library is exact there too
    if (std::fabs(libCos) >= kLibraryReliable)
      cosLib.Note(c, libCos, x);
    else
      cosNearHalfPi.Note(c, SineOfSmallDifference(kHalfPiHi, kHalfPiLo, x), x);
  }
  std::printf("max ulp error against the library: sin %lld (at %.17g), cos %lld (at %.17g)\n",
              static_cast<long long>(sinLib.ulps), sinLib.at, static_cast<long long>(cosLib.ulps),
              cosLib.at);
  std::printf("max ulp error near the zeros: sin %lld (at %.17g), cos %lld (at %.17g)\n",
              static_cast<long long>(sinNearPi.ulps), sinNearPi.at,
              static_cast<long long>(cosNearHalfPi.ulps), cosNearHalfPi.at);
  EXPECT_LE(sinLib.ulps, 1);
  EXPECT_LE(cosLib.ulps, 1);
  EXPECT_LE(sinNearPi.ulps, 1);
  EXPECT_LE(cosNearHalfPi.ulps, 1);
}

// The block loop computes two frames per call; a lane must not depend on its partner.
TEST(FastTrig, EachLaneDependsOnItsOwnArgumentOnly) {
  const std::vector<double> xs = ArgumentsOverRange();
  const double partners[] = {0.1, 2.9, -1.0, 7.0};
  for (size_t i = 0; i + 1 < xs.size(); i += 97) {
    double s, c;
    SinCos(xs[i], &s, &c);
    for (double partner : partners) {
      __m128d vs, vc;
      SinCosPair(_mm_set_pd(partner, xs[i]), &vs, &vc);
      ASSERT_EQ(_mm_cvtsd_f64(vs), s) << xs[i] << " beside " << partner;
      ASSERT_EQ(_mm_cvtsd_f64(vc), c) << xs[i] << " beside " << partner;
      SinCosPair(_mm_set_pd(xs[i], partner), &vs, &vc);
      ASSERT_EQ(_mm_cvtsd_f64(_mm_unpackhi_pd(vs, vs)), s) << xs[i] << " beside " << partner;
      ASSERT_EQ(_mm_cvtsd_f64(_mm_unpackhi_pd(vc, vc)), c) << xs[i] << " beside " << partner;
    }
  }
}

TEST(FastTrig, OutsideTheRangeMatchesTheLibraryExactly) {
  const double xs[] = {-1e-9, -1.0, 3.1415926535897936, 4.0, 100.0, 1e10};
  for (double x : xs) {
    double s, c;
    SinCos(x, &s, &c);
    EXPECT_EQ(s, std::sin(x)) << x;
    EXPECT_EQ(c, std::cos(x)) << x;
  }
  double s, c;
  SinCos(std::nan(""), &s, &c);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

}  // namespace
