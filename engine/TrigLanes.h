// The sine and cosine kernel of FastTrig.h, written once over a lane type L (Sse2Lanes,
// or the AVX2 frame loop's four-wide one): every lane does the same operations in the
// same order at any width, so its result depends on its own argument only.
//
// No include guard, on purpose: each instruction set includes this inside a namespace
// of its own (sse2_kernel in FastTrig.h; the AVX2 unit's under its target), so that
// the templates are compiled for that target and the linker cannot mix the two.
// FastTrig.h must be included first.

// The polynomials in z by Estrin's scheme: pairs of terms first, then z^2 and z^4,
// so the dependency chain is three multiply-adds deep instead of seven.
template <typename L>
KV_ALWAYS_INLINE typename L::V Pair(double c0, double c1, typename L::V z) {
  return L::Add(L::Set(c0), L::Mul(L::Set(c1), z));
}

// z (S3 + S5 z + ... + S17 z^7): sin(x) / x - 1 for z = x^2.
template <typename L>
KV_ALWAYS_INLINE typename L::V SinTail(typename L::V z, typename L::V z2, typename L::V z4) {
  using namespace fast_trig;
  const typename L::V low = L::Add(Pair<L>(kS3, kS5, z), L::Mul(Pair<L>(kS7, kS9, z), z2));
  const typename L::V high = L::Add(Pair<L>(kS11, kS13, z), L::Mul(Pair<L>(kS15, kS17, z), z2));
  return L::Mul(z, L::Add(low, L::Mul(high, z4)));
}

// C4 + C6 z + ... + C16 z^6: (cos(x) - 1 + z/2) / z^2 for z = x^2.
template <typename L>
KV_ALWAYS_INLINE typename L::V CosTail(typename L::V z, typename L::V z2, typename L::V z4) {
  using namespace fast_trig;
  const typename L::V low = L::Add(Pair<L>(kC4, kC6, z), L::Mul(Pair<L>(kC8, kC10, z), z2));
  const typename L::V high = L::Add(Pair<L>(kC12, kC14, z), L::Mul(L::Set(kC16), z2));
  return L::Add(low, L::Mul(high, z4));
}

// sin and cos of hi + lo, |hi| <= pi/4:
//   sin = hi + (hi * tail + lo * (1 - z/2)),
//   cos = 1 - z/2 + z^2 * tail - hi * lo, carrying the rounding error of 1 - z/2.
// What both kernels start from: z = hi^2, z^2, z^4 and z/2.
template <typename L>
struct KernelPowers {
  typename L::V z, z2, z4, hz;
  explicit KV_ALWAYS_INLINE KernelPowers(typename L::V hi)
      : z(L::Mul(hi, hi)), z2(L::Mul(z, z)), z4(L::Mul(z2, z2)), hz(L::Mul(L::Set(0.5), z)) {}
};

template <typename L>
KV_ALWAYS_INLINE void Kernels(typename L::V hi, typename L::V lo, typename L::V* ks,
                              typename L::V* kc) {
  using V = typename L::V;
  const V one = L::Set(1.0);
  const KernelPowers<L> p(hi);
  *ks = L::Add(hi, L::Add(L::Mul(hi, SinTail<L>(p.z, p.z2, p.z4)), L::Mul(lo, L::Sub(one, p.hz))));
  const V w = L::Sub(one, p.hz);
  *kc = L::Add(w, L::Add(L::Sub(L::Sub(one, w), p.hz),
                         L::Sub(L::Mul(p.z2, CosTail<L>(p.z, p.z2, p.z4)), L::Mul(hi, lo))));
}

// The same with lo = 0, for arguments that need no reduction. Bit for bit what
// Kernels gives for (x + 0, +0): every term of lo is then +0 and drops out.
template <typename L>
KV_ALWAYS_INLINE void KernelsUnreduced(typename L::V hi, typename L::V* ks, typename L::V* kc) {
  using V = typename L::V;
  const V one = L::Set(1.0);
  const KernelPowers<L> p(hi);
  *ks = L::Add(hi, L::Mul(hi, SinTail<L>(p.z, p.z2, p.z4)));
  const V w = L::Sub(one, p.hz);
  *kc = L::Add(w, L::Add(L::Sub(L::Sub(one, w), p.hz), L::Mul(p.z2, CosTail<L>(p.z, p.z2, p.z4))));
}

// s = sin(x), c = cos(x) lane by lane.
template <typename L>
KV_ALWAYS_INLINE void SinCosLanes(typename L::V x, typename L::V* s, typename L::V* c) {
  using namespace fast_trig;
  using V = typename L::V;
  const V zero = L::Zero();
  // Up to pi/4 (every centre frequency up to an eighth of the rate) no reduction.
  const V small = L::And(L::Ge(x, zero), L::Le(x, L::Set(kPiOver4)));
  if (L::All(small)) {
    KernelsUnreduced<L>(L::Add(x, zero), s, c);
    return;
  }
  // k = 0 up to pi/4, 1 up to 3pi/4, else 2; x - k*pi/2 as hi + lo. k*kPio2Hi is
  // exact and so is its difference to x; the rest is an exact two-sum. For k = 0
  // every step is exact and gives hi = x + 0, lo = +0.
  const V one = L::Set(1.0), sign = L::Set(-0.0);
  const V above1 = L::Gt(x, L::Set(kPiOver4));
  const V above3 = L::Gt(x, L::Set(k3PiOver4));
  const V k = L::Add(L::And(above1, one), L::And(above3, one));
  const V t = L::Sub(x, L::Mul(k, L::Set(kPio2Hi)));
  const V m = L::Mul(k, L::Set(kPio2Mid));
  const V hi0 = L::Sub(t, m);
  const V bv = L::Sub(hi0, t);
  const V err = L::Sub(L::Sub(t, L::Sub(hi0, bv)), L::Add(m, bv));
  const V lo0 = L::Sub(err, L::Mul(k, L::Set(kPio2Lo)));
  const V hi = L::Add(hi0, lo0);
  const V lo = L::Sub(lo0, L::Sub(hi, hi0));
  V ks, kc;
  Kernels<L>(hi, lo, &ks, &kc);

  // k = 1: (cos, -sin) of the reduced argument; k = 2: (-sin, -cos).
  const V swap = L::AndNot(above3, above1);
  V rs = L::Or(L::And(swap, kc), L::AndNot(swap, ks));
  V rc = L::Or(L::And(swap, ks), L::AndNot(swap, kc));
  rs = L::Xor(rs, L::And(above3, sign));
  rc = L::Xor(rc, L::And(above1, sign));

  const V inRange = L::And(L::Ge(x, zero), L::Le(x, L::Set(kPi)));
  if (!L::All(inRange)) L::Fallback(x, inRange, &rs, &rc);
  *s = rs;
  *c = rc;
}
