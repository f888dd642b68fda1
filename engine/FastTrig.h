// Sine and cosine of one argument at once, for the coefficient step. Arguments in
// 0..pi (every centre frequency up to half the rate) take a short polynomial path
// accurate to the last bit of the C library; anything else goes to the library.
#pragma once

void SinCosSlow(double x, double* s, double* c);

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

// sin(hi + lo) for |hi| <= pi/4, |lo| tiny against hi.
inline double KernelSin(double hi, double lo, double z) {
  const double p =
      z * (kS3 + z * (kS5 + z * (kS7 + z * (kS9 + z * (kS11 + z * (kS13 + z * (kS15 + z * kS17)))))));
  return hi + (hi * p + lo * (1.0 - 0.5 * z));
}

// cos(hi + lo) for |hi| <= pi/4: 1 - z/2 carried with its rounding error.
inline double KernelCos(double hi, double lo, double z) {
  const double q = kC4 + z * (kC6 + z * (kC8 + z * (kC10 + z * (kC12 + z * (kC14 + z * kC16)))));
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * z * q - hi * lo));
}

}  // namespace fast_trig

inline void SinCos(double x, double* s, double* c) {
  using namespace fast_trig;
  if (!(x >= 0.0 && x <= kPi)) {
    SinCosSlow(x, s, c);
    return;
  }
  if (x <= kPiOver4) {
    const double z = x * x;
    *s = KernelSin(x, 0.0, z);
    *c = KernelCos(x, 0.0, z);
    return;
  }
  // x - k*pi/2 as hi + lo; k*kPio2Hi is exact and so is its difference to x.
  const double k = x <= k3PiOver4 ? 1.0 : 2.0;
  const double t = x - k * kPio2Hi;
  const double m = k * kPio2Mid;
  const double hi0 = t - m;
  const double bv = hi0 - t;
  const double err = (t - (hi0 - bv)) - (m + bv);  // exact error of t - m
  const double lo0 = err - k * kPio2Lo;
  const double hi = hi0 + lo0;
  const double lo = lo0 - (hi - hi0);
  const double z = hi * hi;
  const double ks = KernelSin(hi, lo, z);
  const double kc = KernelCos(hi, lo, z);
  if (k == 1.0) {
    *s = kc;
    *c = -ks;
  } else {
    *s = -ks;
    *c = -kc;
  }
}
