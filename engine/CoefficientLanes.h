// The coefficient step of WahFilter.h, written once over a lane type L (Sse2Lanes, or
// the AVX2 frame loop's four-wide one), for shaped position L at rate r, in this order
// of operations:
//   S     = (gL + (gH - gL) L) (gO ((((1 - L)^2 + L^2) 0.5 0.5) + 0.5))
//   w0    = (fL + (fH - fL) L) 6.2831853 / r
//   alpha = sin(w0) / ((qL + (qH - qL) L) 2)
//   inv   = 1 / (1 + alpha)
//   b0 = (alpha S) inv,  b1 = ((alpha kZeroSum) S) inv,  b2 = (((alpha 0.45) 0.93) S) inv
//   a1 = 2 cos(w0) inv,  a2 = -(1 - alpha) inv
// (gH - gL), (fH - fL) and (qH - qL) are the same every frame and come from the
// setup. Each lane is one frame, operation for operation the formulas above, so no
// result depends on the width or on which frames share a step.
//
// No include guard, on purpose: each instruction set includes this inside a namespace
// of its own, beside TrigLanes.h (sse2_kernel in WahFilter.h; the AVX2 unit's under
// its target), so the linker cannot mix the two. WahFilter.h must be included first.

// The block's setup in every lane.
template <typename L>
struct CoefficientSetupLanes {
  typename L::V lowGain, gainSpan, outputGain, lowFreq, freqSpan, lowQ, qSpan, rate;
  explicit CoefficientSetupLanes(const CoefficientSetup& k)
      : lowGain(L::Set(k.lowGain)),
        gainSpan(L::Set(k.gainSpan)),
        outputGain(L::Set(k.outputGain)),
        lowFreq(L::Set(k.lowFreq)),
        freqSpan(L::Set(k.freqSpan)),
        lowQ(L::Set(k.lowQ)),
        qSpan(L::Set(k.qSpan)),
        rate(L::Set(k.rate)) {}
};

// One coefficient set per lane.
template <typename L>
struct CoefficientLanes {
  typename L::V b0, b1, b2, a1, a2;
};

// The step in three stages, for passes that run each stage over many frames before
// the next so that the divisions of several frames overlap: the gain S and w0; the
// sine and cosine of w0; the rest. Chained, they are CoefficientStep.
template <typename L>
KV_ALWAYS_INLINE void GainAndAngle(const CoefficientSetupLanes<L>& k, typename L::V L0,
                                   typename L::V* S, typename L::V* w0) {
  using V = typename L::V;
  const V one = L::Set(1.0), half = L::Set(0.5);
  // S = (gL + (gH - gL) L) (gO ((((1 - L)^2 + L^2) 0.5 0.5) + 0.5))
  const V oneMinus = L::Sub(one, L0);
  const V squares = L::Add(L::Mul(oneMinus, oneMinus), L::Mul(L0, L0));
  const V compensation = L::Add(L::Mul(L::Mul(squares, half), half), half);
  *S = L::Mul(L::Add(k.lowGain, L::Mul(k.gainSpan, L0)), L::Mul(k.outputGain, compensation));
  // w0 = (fL + (fH - fL) L) 6.2831853 / r
  *w0 =
      L::Div(L::Mul(L::Add(k.lowFreq, L::Mul(k.freqSpan, L0)), L::Set(kTwoPiEightDigits)), k.rate);
}

// The setup is unused: it lets BlockPasses.h find this kernel's stage by its type.
template <typename L>
KV_ALWAYS_INLINE void AngleSinCos(const CoefficientSetupLanes<L>&, typename L::V w0,
                                  typename L::V* sinW0, typename L::V* cosW0) {
  SinCosLanes<L>(w0, sinW0, cosW0);
}

template <typename L>
KV_ALWAYS_INLINE CoefficientLanes<L> FinishStep(const CoefficientSetupLanes<L>& k, typename L::V L0,
                                                typename L::V S, typename L::V sinW0,
                                                typename L::V cosW0) {
  using V = typename L::V;
  const V one = L::Set(1.0);
  // alpha = sin w0 / ((qL + (qH - qL) L) 2)
  const V alpha = L::Div(sinW0, L::Mul(L::Add(k.lowQ, L::Mul(k.qSpan, L0)), L::Set(2.0)));
  const V inv = L::Div(one, L::Add(one, alpha));
  CoefficientLanes<L> c;
  c.b0 = L::Mul(L::Mul(alpha, S), inv);
  c.b1 = L::Mul(L::Mul(L::Mul(alpha, L::Set(kZeroSum)), S), inv);
  c.b2 = L::Mul(L::Mul(L::Mul(L::Mul(alpha, L::Set(kZeroLow)), L::Set(kZeroHigh)), S), inv);
  c.a1 = L::Mul(L::Mul(L::Set(2.0), cosW0), inv);
  c.a2 = L::Mul(L::Xor(L::Sub(one, alpha), L::Set(-0.0)), inv);
  return c;
}

template <typename L>
KV_ALWAYS_INLINE CoefficientLanes<L> CoefficientStep(const CoefficientSetupLanes<L>& k,
                                                     typename L::V L0) {
  typename L::V S, w0, sinW0, cosW0;
  GainAndAngle<L>(k, L0, &S, &w0);
  SinCosLanes<L>(w0, &sinW0, &cosW0);
  return FinishStep<L>(k, L0, S, sinW0, cosW0);
}
