// The passes of the frame loop, for the units that compile them: BlockProcess.cpp for
// any SSE2 processor, BlockProcessAvx2.cpp and BlockProcessAvx512.cpp for processors
// with those, which include this header under their target so that the same source
// comes out in VEX encoding. Everything here has internal linkage, so the builds never
// mix.
//
// The frames of a block go through in chunks, each in three passes with the same
// arithmetic as a frame-by-frame loop:
//   1. sweep: sweep step and shaping -> L for every frame (the level only where the
//      mode uses it, and for the last frame, which the meters read);
//   2. coefficients for every frame's L, several frames per vector operation and in
//      three stages over the chunk (gain and angle, sine and cosine, the rest), so
//      that the divisions of many frames are in flight together; when
//      every L of the chunk is the same (a Manual sweep at rest, a Triggered one at
//      the floor) one set serves the whole chunk, and the next one too when its L is
//      that L again;
//   3. filter and output stage, frame i with the coefficients of frame i - 1. Mono in
//      three steps: the resonator's feed-forward terms (b0 E + b1 x1) + b2 x2 and
//      the dry terms for every frame; the recursion, which adds a1 y1 and a2 y2 to
//      them and runs the all-pass and smoother; the output mix and peaks (a channel
//      clipped when its peak is above 1.0).
//      Stereo in one loop, as its two channels fill the lanes of every operation and
//      the recursion's latency leaves room for the rest: with float samples, for an
//      Auto Wah or Triggered sweep, also for pass 1 of the next chunk, whose own
//      recursion then runs beside the filter's instead of after it (a Triggered
//      sweep's levels before the loop and the shaping after it, several frames at a
//      time). Two frames a step, so that the second takes other registers.
// Nothing recursive depends on what comes later in these orders, so computing parts
// ahead changes no result; the sums keep their order. It only leaves the recursion
// alone in its loop, where the processor can keep its state in registers.
#pragma once
#include <emmintrin.h>

#include <type_traits>

#include "engine/BlockProcess.h"
#include "engine/PcmLoops.h"

namespace {

constexpr uint32_t kChunk = 64;

// The library's fabs goes through the x87 unit here; the builtin is one SSE mask.
KV_ALWAYS_INLINE double Magnitude(double x) { return __builtin_fabs(x); }

// The coefficients of each frame of a chunk: [0] those carried in, [i + 1] those
// made from frame i's L, so frame i filters with [i] and [n] is carried out.
struct CoefficientRun {
  alignas(32) double b0[kChunk + 1];
  alignas(32) double b1[kChunk + 1];
  alignas(32) double b2[kChunk + 1];
  alignas(32) double a1[kChunk + 1];
  alignas(32) double a2[kChunk + 1];

  KV_ALWAYS_INLINE void Set(uint32_t i, const WahCoefficients& c) {
    b0[i] = c.b0, b1[i] = c.b1, b2[i] = c.b2, a1[i] = c.a1, a2[i] = c.a2;
  }
  KV_ALWAYS_INLINE WahCoefficients At(uint32_t i) const {
    return WahCoefficients{b0[i], b1[i], b2[i], a1[i], a2[i]};
  }
};

// Loads and stores of one stereo frame as a lane pair.
// In SSE2 code the conversion reads its operand from memory: the compiler would load
// it into a register first, an operation more for every frame of every loop. (In the
// wider targets' code, where the loops have other bottlenecks, that measured slower.)
KV_ALWAYS_INLINE __m128d LoadFrame(const float* s) {
#ifdef KV_PASSES_AVX2
  return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(s))));
#else
  __m128d v;
  __asm__("cvtps2pd %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const double*>(s)));
  return v;
#endif
}
KV_ALWAYS_INLINE __m128d LoadFrame(const double* s) { return _mm_loadu_pd(s); }

KV_ALWAYS_INLINE void StoreFrame(float* s, __m128d v) {
  _mm_store_sd(reinterpret_cast<double*>(s), _mm_castps_pd(_mm_cvtpd_ps(v)));
}
KV_ALWAYS_INLINE void StoreFrame(double* s, __m128d v) { _mm_storeu_pd(s, v); }

// The magnitudes of a stereo frame's two dry values, a lane each.
template <typename Sample>
KV_ALWAYS_INLINE __m128d FrameMagnitudes(const Sample* frame) {
  const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  return _mm_and_pd(_mm_add_pd(LoadFrame(frame), _mm_set1_pd(kDenormalGuard)), magnitudeMask);
}

// w of one frame: the larger magnitude of its dry values.
template <typename Sample, bool kStereo>
KV_ALWAYS_INLINE double FrameLevel(const Sample* frame) {
  if (kStereo) {
    const __m128d m = FrameMagnitudes(frame);
    // w2 > w ? w2 : w
    return _mm_cvtsd_f64(_mm_max_sd(_mm_unpackhi_pd(m, m), m));
  }
  return Magnitude(static_cast<double>(frame[0]) + kDenormalGuard);
}

// The sweep step a live "Mode" value selects (anything else steps as Manual).
KV_ALWAYS_INLINE int SweepKind(int mode) {
  return mode == kModeAutoWah || mode == kModeTriggered ? mode : kModeManual;
}

// A compare's mask as a flag, from one of its bytes.
KV_ALWAYS_INLINE bool Flag(const double* mask) {
  return *reinterpret_cast<const unsigned char*>(mask) != 0;
}

#ifdef KV_PASSES_AVX2
// Two stereo frames of floats as four doubles.
KV_ALWAYS_INLINE __m256d StereoPair(const float* s) { return _mm256_cvtps_pd(_mm_loadu_ps(s)); }
KV_ALWAYS_INLINE __m256d StereoPair(const double* s) { return _mm256_loadu_pd(s); }
#endif

// Pass 1 of the next chunk a frame at a time inside the previous chunk's stereo filter
// loop, whose recursion leaves the processor time for it: the same steps as SweepRun
// for kKind while the live mode selects it, from frame 0 on without a gap. The loop
// does the recursive part only and leaves the raw positions in L; Finish shapes them
// afterwards, two at a time, and tells whether they are all the same.
template <int kKind, typename Sample>
struct SweepAhead {
  const BlockSetup* setup;
  double* L;
  double state;
  uint32_t limit;  // frames still to ask for: 0 from the first whose mode is another
  uint32_t done;   // frames swept
  // A Triggered sweep's drive and whether it rises (TriggeredStep) for every frame,
  // made before the loop two frames a step (four on the AVX2 and AVX-512 targets), so
  // that the loop's step is the envelope's alone: `levels` holds room for kChunk drives
  // and kChunk flags (not members, which would keep the state in memory). A flag is
  // the compare's mask, all ones or all zeros, of which the branch tests one byte: a
  // branch on an integer is settled as soon as it issues, while a compare of doubles
  // would wait its turn among the filter's operations, and every mispredicted frame
  // then costs the work queued behind it.
  double* drive;
  double* rising;
  SweepAhead(const Sample* next, uint32_t frames, const BlockSetup* s, double* positions, double p,
             double* levels)
      : setup(s),
        L(positions),
        state(p),
        limit(frames),
        done(frames),
        drive(levels),
        rising(levels + kChunk) {
    if constexpr (kKind == kModeTriggered) {
      const __m128d threshold = _mm_set1_pd(s->sweep.thresholdLevel);
      const __m128d sensitivity = _mm_set1_pd(s->sweep.sensitivity);
      uint32_t i = 0;
#ifdef KV_PASSES_AVX2
      // Four frames a step, in the same order of operations as the two-frame one.
      const __m256d guard4 = _mm256_set1_pd(kDenormalGuard);
      const __m256d magnitude4 = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
      const __m256d threshold4 = _mm256_set1_pd(s->sweep.thresholdLevel);
      const __m256d sensitivity4 = _mm256_set1_pd(s->sweep.sensitivity);
      for (; i + 4 <= frames; i += 4) {
        const __m256d m0 =
            _mm256_and_pd(_mm256_add_pd(StereoPair(next + 2 * i), guard4), magnitude4);
        const __m256d m1 =
            _mm256_and_pd(_mm256_add_pd(StereoPair(next + 2 * i + 4), guard4), magnitude4);
        // frames i, i + 2, i + 1, i + 3 in the lanes, then put in order
        const __m256d w = _mm256_permute4x64_pd(
            _mm256_max_pd(_mm256_unpackhi_pd(m0, m1), _mm256_unpacklo_pd(m0, m1)), 0xD8);
        const __m256d e = _mm256_sub_pd(w, threshold4);
        _mm256_storeu_pd(drive + i, _mm256_mul_pd(sensitivity4, e));
        _mm256_storeu_pd(rising + i, _mm256_cmp_pd(e, _mm256_setzero_pd(), _CMP_GT_OS));
      }
#endif
      for (; i + 2 <= frames; i += 2) {
        // FrameLevel of frames i and i + 1: the magnitudes, then per frame channel 2's
        // if it is larger (max(b, a) = b > a ? b : a)
        const __m128d m0 = FrameMagnitudes(next + 2 * i);
        const __m128d m1 = FrameMagnitudes(next + 2 * i + 2);
        const __m128d w = _mm_max_pd(_mm_unpackhi_pd(m0, m1), _mm_unpacklo_pd(m0, m1));
        const __m128d e = _mm_sub_pd(w, threshold);
        _mm_store_pd(drive + i, _mm_mul_pd(sensitivity, e));
        _mm_store_pd(rising + i, _mm_cmpgt_pd(e, _mm_setzero_pd()));
      }
      if (i < frames) {
        const double e = FrameLevel<Sample, true>(next + 2 * i) - s->sweep.thresholdLevel;
        drive[i] = s->sweep.sensitivity * e;
        _mm_store_sd(rising + i, _mm_cmpgt_sd(_mm_set_sd(e), _mm_setzero_pd()));
      }
    }
  }
  KV_ALWAYS_INLINE void Step(uint32_t i) {
    if (i < limit) {
      if (SweepKind(*setup->mode) == kKind) {
        if constexpr (kKind == kModeTriggered)
          L[i] = state = TriggeredStep(setup->sweep, Flag(rising + i), drive[i], state);
        else
          L[i] = SweepStep(kKind, setup->sweep, 0.0, &state);
      } else {
        done = i;
        limit = 0;
      }
    }
  }
  // Named as a register operand at points of the filter step: then a 32-bit build, with
  // its eight registers, keeps the state in one and spills other values. Its recursion
  // is as long as the filter's, and a trip through memory every frame made it longer.
  KV_ALWAYS_INLINE void Hold() { __asm__("" : "+x"(state)); }
  // Shapes L[0] to L[done - 1]; returns whether they are all the same.
  bool Finish() {
    const __m128d three = _mm_set1_pd(3.0);
    uint32_t i = 0;
    for (; i + 2 <= done; i += 2) {
      const __m128d o = _mm_load_pd(L + i);
      // ShapeSweep: (3 - (o + o)) * (o * o)
      _mm_store_pd(L + i, _mm_mul_pd(_mm_sub_pd(three, _mm_add_pd(o, o)), _mm_mul_pd(o, o)));
    }
    if (i < done) L[i] = ShapeSweep(L[i]);
    for (i = 1; i < done; ++i)
      if (!(L[i] == L[0])) return false;
    return done == 0 || L[0] == L[0];
  }
};

// No sweep in the filter loop.
struct NoSweepAhead {
  KV_ALWAYS_INLINE void Step(uint32_t) {}
  KV_ALWAYS_INLINE void Hold() {}
};

// Pass 1 from frame i on while the live mode selects kKind, which is read at every
// frame. Returns the frame it stopped at; clears *steady when an L differs from L[0].
template <int kKind, typename Sample, bool kStereo>
uint32_t SweepRun(const Sample* samples, uint32_t i, uint32_t frames, const BlockSetup& setup,
                  double* p, double* L, bool* steady) {
  const SweepSetup& s = setup.sweep;
  double state = *p;
  bool same = *steady;
  for (; i < frames && SweepKind(*setup.mode) == kKind; ++i) {
    const double w = kKind == kModeTriggered
                         ? FrameLevel<Sample, kStereo>(samples + i * (kStereo ? 2 : 1))
                         : 0.0;
    const double before = state;
    L[i] = ShapeSweep(SweepStep(kKind, s, w, &state));
    same = same && L[i] == L[0];
    if (kKind == kModeManual && state == before) {
      // At rest: the glide's step rounds away, so every later frame repeats this one.
      const double rest = L[i];
      for (++i; i < frames && SweepKind(*setup.mode) == kModeManual; ++i) L[i] = rest;
      break;
    }
  }
  *p = state;
  *steady = same;
  return i;
}

// Pass 1: shaped sweep positions of frames `from` to `frames` - 1 (at least one frame
// in all; from > 0 when SweepAhead did the first ones). Returns the level of the last;
// *steady tells whether every L is the same.
template <typename Sample, bool kStereo>
double SweepPass(const Sample* samples, uint32_t frames, const BlockSetup& setup, double* p,
                 double* L, bool* steady, uint32_t from = 0) {
  if (from == 0) *steady = true;
  for (uint32_t i = from; i < frames;) {
    switch (SweepKind(*setup.mode)) {
      case kModeAutoWah:
        i = SweepRun<kModeAutoWah, Sample, kStereo>(samples, i, frames, setup, p, L, steady);
        break;
      case kModeTriggered:
        i = SweepRun<kModeTriggered, Sample, kStereo>(samples, i, frames, setup, p, L, steady);
        break;
      default:
        i = SweepRun<kModeManual, Sample, kStereo>(samples, i, frames, setup, p, L, steady);
        break;
    }
  }
  return FrameLevel<Sample, kStereo>(samples + (frames - 1) * (kStereo ? 2 : 1));
}

// Pass 2 over a lane type: Lanes::kWidth frames per step from frame i on, while whole
// steps fit; returns the first frame left. The kernel's CoefficientStep for Lanes is
// found beside its setup type, in the kernel namespace of the unit's own target.
template <typename Lanes, typename SetupLanes>
KV_ALWAYS_INLINE uint32_t CoefficientSteps(const SetupLanes& k, const double* L, uint32_t i,
                                           uint32_t frames, CoefficientRun* run) {
  // Stage by stage over the whole steps (see CoefficientLanes.h), then the rest.
  alignas(64) double S[kChunk], w0[kChunk], sinW0[kChunk], cosW0[kChunk];
  const uint32_t end = i + (frames - i) / Lanes::kWidth * Lanes::kWidth;
  for (uint32_t j = i; j < end; j += Lanes::kWidth) {
    typename Lanes::V s, w;
    GainAndAngle(k, Lanes::Load(L + j), &s, &w);
    Lanes::Store(S + j, s);
    Lanes::Store(w0 + j, w);
  }
  for (uint32_t j = i; j < end; j += Lanes::kWidth) {
    typename Lanes::V s, c;
    AngleSinCos(k, Lanes::Load(w0 + j), &s, &c);
    Lanes::Store(sinW0 + j, s);
    Lanes::Store(cosW0 + j, c);
  }
  for (; i < end; i += Lanes::kWidth) {
    const auto c = FinishStep(k, Lanes::Load(L + i), Lanes::Load(S + i), Lanes::Load(sinW0 + i),
                              Lanes::Load(cosW0 + i));
    Lanes::Store(run->b0 + i + 1, c.b0);
    Lanes::Store(run->b1 + i + 1, c.b1);
    Lanes::Store(run->b2 + i + 1, c.b2);
    Lanes::Store(run->a1 + i + 1, c.a1);
    Lanes::Store(run->a2 + i + 1, c.a2);
  }
  return i;
}

// The set for one L, in both lanes of the pair step.
KV_ALWAYS_INLINE WahCoefficients OneSet(const sse2_kernel::CoefficientSetupLanes<Sse2Lanes>& k,
                                        double L) {
  const auto c = sse2_kernel::CoefficientStep(k, _mm_set1_pd(L));
  return WahCoefficients{_mm_cvtsd_f64(c.b0), _mm_cvtsd_f64(c.b1), _mm_cvtsd_f64(c.b2),
                         _mm_cvtsd_f64(c.a1), _mm_cvtsd_f64(c.a2)};
}

// Pass 2 on any SSE2 processor: two frames at a time (an odd last one in both lanes).
// The setup in lanes is made once per block and read from memory in the loop, as the
// registers of a 32-bit build cannot hold it all.
struct PairCoefficients {
  struct Setup {
    explicit Setup(const CoefficientSetup& k) : pair(k) {}
    sse2_kernel::CoefficientSetupLanes<Sse2Lanes> pair;
  };
  static void Pass(const Setup& k, const double* L, uint32_t frames, CoefficientRun* run) {
    PassFrom(k.pair, L, 0, frames, run);
  }
  // Frames i to frames - 1.
  static void PassFrom(const sse2_kernel::CoefficientSetupLanes<Sse2Lanes>& pair, const double* L,
                       uint32_t i, uint32_t frames, CoefficientRun* run) {
    i = CoefficientSteps<Sse2Lanes>(pair, L, i, frames, run);
    if (i < frames) run->Set(i + 1, OneSet(pair, L[i]));
  }
};

// Pass 2 on a wider target: Lanes::kWidth frames per step, the last few through the pair
// step. WideSetup is the setup in Lanes, from the kernel namespace of the unit's target.
template <typename Lanes, typename WideSetup>
struct WideCoefficients {
  struct Setup {
    explicit Setup(const CoefficientSetup& k) : pair(k), wide(k) {}
    sse2_kernel::CoefficientSetupLanes<Sse2Lanes> pair;
    WideSetup wide;
  };
  static void Pass(const Setup& k, const double* L, uint32_t frames, CoefficientRun* run) {
    PairCoefficients::PassFrom(k.pair, L, CoefficientSteps<Lanes>(k.wide, L, 0, frames, run),
                               frames, run);
  }
};

// Whether a and b are the same bits (-0 is not 0 here, and a NaN is no match).
KV_ALWAYS_INLINE bool SameBits(double a, double b) {
  uint64_t x, y;
  __builtin_memcpy(&x, &a, sizeof x);
  __builtin_memcpy(&y, &b, sizeof y);
  return x == y && a == a;
}

// One set for frames 1 to n of the run.
inline void FillRun(const WahCoefficients& c, uint32_t n, CoefficientRun* run) {
  for (uint32_t i = 1; i <= n; ++i) run->Set(i, c);
}

// Float output saturates at the largest float instead of rounding to Inf. Only a
// runaway resonator's output goes beyond it (within the chunk before the check at its
// end restarts it), and the block's peak shows when one did: then the chunk's Inf
// samples become the largest float of their sign, as a conversion that clamped would
// give, and a NaN stays as it is. No other sample changes.
constexpr double kFloatLargest = 0x1.fffffep+127;  // FLT_MAX

inline void SaturateInfinities(double*, uint32_t) {}
inline void SaturateInfinities(float* samples, uint32_t count) {
  constexpr float kLargest = static_cast<float>(kFloatLargest);
  for (uint32_t i = 0; i < count; ++i) {
    if (samples[i] == __builtin_inff()) samples[i] = kLargest;
    if (samples[i] == -__builtin_inff()) samples[i] = -kLargest;
  }
}

// A channel whose state ran away (WahChannelRunaway) starts again from silence.
KV_ALWAYS_INLINE void RestartIfRunaway(WahChannel* channel) {
  if (WahChannelRunaway(*channel)) *channel = WahChannel{};
}

// The largest output magnitudes of the block so far. A channel clipped (an output
// beyond +-1.0) exactly when its peak is above 1.0: the peak starts at 0 with the block
// and skips what is not a number, which is never beyond +-1.0 either.
struct OutputTotals {
  double peak1 = 0.0, peak2 = 0.0;
};

// The channel step of WahFilter.h split as the head comment says; ChannelStep is the
// reference for every operation here. yp is always the previous y, that is y1.
template <typename Sample>
void FilterPassMono(Sample* samples, uint32_t frames, const CoefficientRun& run,
                    const DerivedValues& d, WahChannel* channel, OutputTotals* totals) {
  double ff[kChunk], dry[kChunk], wet[kChunk];
  double x1 = channel->x1, x2 = channel->x2;
  for (uint32_t i = 0; i < frames; ++i) {
    const double E = static_cast<double>(samples[i]) + kDenormalGuard;
    ff[i] = run.b0[i] * E + run.b1[i] * x1 + run.b2[i] * x2;
    dry[i] = d.dryGain * E;
    x2 = x1;
    x1 = E;
  }
  const double c = d.allpass;
  double y1 = channel->y1, y2 = channel->y2, ap = channel->ap, s = channel->s;
  for (uint32_t i = 0; i < frames; ++i) {
    const double y = ff[i] + run.a1[i] * y1 + run.a2[i] * y2;
    ap = ((y - ap) * c + y1) + kDenormalGuard;
    y2 = y1;
    y1 = y;
    const double h = (y - ap) * 0.5;
    s = (h - s) * kSmoothing + s;
    wet[i] = s;
  }
  double peak = totals->peak1;
  for (uint32_t i = 0; i < frames; ++i) {
    const double out = dry[i] + d.wetGain * wet[i];
    samples[i] = static_cast<Sample>(out);
    const double magnitude = Magnitude(out);
    if (magnitude > peak) peak = magnitude;
  }
  *channel = WahChannel{x1, x2, y1, y2, ap, y1, s};
  totals->peak1 = peak;
}

// The same with both channels in the two lanes of each operation, in one loop: the
// feed-forward terms and the output stage of a frame depend on nothing recursive but
// its y, so the processor works on them in the shadow of the recursion's latency.
template <typename Sample, typename Ahead>
void FilterPassStereo(Sample* samples, uint32_t frames, const CoefficientRun& run,
                      const DerivedValues& d, WahChannel* channel1, WahChannel* channel2,
                      OutputTotals* totals, Ahead* ahead) {
  const __m128d guard = _mm_set1_pd(kDenormalGuard);
  const __m128d dryGain = _mm_set1_pd(d.dryGain), wetGain = _mm_set1_pd(d.wetGain);
  const __m128d c = _mm_set1_pd(d.allpass), half = _mm_set1_pd(0.5),
                smoothing = _mm_set1_pd(kSmoothing);
  const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  // The dry inputs go through memory, where the next two frames read them as x1 and
  // x2: they are no part of a recursion, and their registers are wanted for the
  // values that are (the asm keeps the compiler from carrying them in registers).
  alignas(16) double xs[2 * (kChunk + 2)];
  _mm_store_pd(xs, _mm_set_pd(channel2->x2, channel1->x2));
  _mm_store_pd(xs + 2, _mm_set_pd(channel2->x1, channel1->x1));
  __m128d y1 = _mm_set_pd(channel2->y1, channel1->y1), y2 = _mm_set_pd(channel2->y2, channel1->y2);
  __m128d ap = _mm_set_pd(channel2->ap, channel1->ap), s = _mm_set_pd(channel2->s, channel1->s);
  __m128d peak = _mm_set_pd(totals->peak2, totals->peak1);
  const auto frame = [&](uint32_t i) __attribute__((always_inline)) {
    ahead->Step(i);
    __asm__("" : "+m"(xs));
    const __m128d E = _mm_add_pd(LoadFrame(samples + 2 * i), guard);
    _mm_store_pd(xs + 2 * i + 4, E);
    __m128d y = _mm_add_pd(_mm_mul_pd(_mm_load1_pd(run.b0 + i), E),
                           _mm_mul_pd(_mm_load1_pd(run.b1 + i), _mm_load_pd(xs + 2 * i + 2)));
    y = _mm_add_pd(y, _mm_mul_pd(_mm_load1_pd(run.b2 + i), _mm_load_pd(xs + 2 * i)));
    const __m128d dry = _mm_mul_pd(dryGain, E);
    ahead->Hold();
    y = _mm_add_pd(y, _mm_mul_pd(_mm_load1_pd(run.a1 + i), y1));
    y = _mm_add_pd(y, _mm_mul_pd(_mm_load1_pd(run.a2 + i), y2));
    ap = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(y, ap), c), y1), guard);
    y2 = y1;
    y1 = y;
    const __m128d h = _mm_mul_pd(_mm_sub_pd(y, ap), half);
    s = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(h, s), smoothing), s);
    const __m128d out = _mm_add_pd(dry, _mm_mul_pd(wetGain, s));
    ahead->Hold();
    StoreFrame(samples + 2 * i, out);
    // max keeps the running peak when the new magnitude is not a number
    peak = _mm_max_pd(_mm_and_pd(out, magnitudeMask), peak);
  };
  // Two frames a step: the second's values take other registers instead of moves.
  uint32_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    frame(i);
    frame(i + 1);
  }
  if (i < frames) frame(i);
  alignas(16) double lanes[14];
  _mm_store_pd(lanes, _mm_load_pd(xs + 2 * frames + 2));
  _mm_store_pd(lanes + 2, _mm_load_pd(xs + 2 * frames));
  _mm_store_pd(lanes + 4, y1);
  _mm_store_pd(lanes + 6, y2);
  _mm_store_pd(lanes + 8, ap);
  _mm_store_pd(lanes + 10, s);
  _mm_store_pd(lanes + 12, peak);
  *channel1 = WahChannel{lanes[0], lanes[2], lanes[4], lanes[6], lanes[8], lanes[4], lanes[10]};
  *channel2 = WahChannel{lanes[1], lanes[3], lanes[5], lanes[7], lanes[9], lanes[5], lanes[11]};
  totals->peak1 = lanes[12];
  totals->peak2 = lanes[13];
}

// The type the passes compute a stored sample type with: 16-bit samples become floats
// (PcmConvert.h's rules) a chunk at a time, and go back after the chunk's passes.
template <typename Stored>
struct Working {
  using Sample = Stored;
};
template <>
struct Working<int16_t> {
  using Sample = float;
};

template <typename Stored, bool kStereo, typename Coefficients>
void RunFrames(Stored* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
               BlockMeters* meters) {
  using Sample = typename Working<Stored>::Sample;
  constexpr bool kPcm = !std::is_same<Stored, Sample>::value;
  constexpr uint32_t kChannels = kStereo ? 2 : 1;
  alignas(16) float converted[kPcm ? kChannels * kChunk : 1];
  const DerivedValues d = *setup.derived;
  CoefficientSetup scalar;
  MakeCoefficientSetup(d, setup.rate, &scalar);
  const typename Coefficients::Setup k(scalar);
  alignas(32) double L[kChunk];
  alignas(32) double levels[2 * kChunk];  // SweepAhead's
  CoefficientRun run;
  // Frames 1 to `filled` of run hold the one set for L = filledFor: a steady chunk after
  // a steady one with the same L finds them there.
  uint32_t filled = 0;
  double filledFor = 0.0;
  OutputTotals totals;
  double w = 0.0;
  bool steady = true;
  uint32_t swept = 0;  // frames of the chunk that SweepAhead did
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = frames - done < kChunk ? frames - done : kChunk;
    Stored* stored = samples + done * kChannels;
    Sample* chunk;
    if constexpr (kPcm) {
      ToFloatLoop(stored, converted, n * kChannels);
      chunk = converted;
    } else {
      chunk = stored;
    }
    if (swept < n) {
      w = SweepPass<Sample, kStereo>(chunk, n, setup, &state->sweep, L, &steady, swept);
    } else {
      w = FrameLevel<Sample, kStereo>(chunk + (n - 1) * kChannels);
    }
    run.Set(0, state->coefficients);
    if (!steady) {
      Coefficients::Pass(k, L, n, &run);
      filled = 0;
    } else if (filled < n || !SameBits(L[0], filledFor)) {
      FillRun(OneSet(k.pair, L[0]), n, &run);
      filled = n;
      filledFor = L[0];
    }
    const double display = L[n - 1];
    swept = 0;
    const uint32_t next = done + n;
    if (kStereo) {
      // Float samples of the next chunk are there to read already; 16-bit ones are not
      // converted yet. L is free: this chunk's coefficients are made.
      const int kind = SweepKind(*setup.mode);
      const uint32_t m = frames - next < kChunk ? frames - next : kChunk;
      // The two sweeping kinds written out: through one generic lambda the SSE2 build's
      // Auto Wah loop came out 9 % slower.
      if (!kPcm && next < frames && kind == kModeAutoWah) {
        SweepAhead<kModeAutoWah, Sample> a(chunk + n * 2, m, &setup, L, state->sweep, levels);
        FilterPassStereo(chunk, n, run, d, &state->channel[0], &state->channel[1], &totals, &a);
        state->sweep = a.state, steady = a.Finish(), swept = a.done;
      } else if (!kPcm && next < frames && kind == kModeTriggered) {
        SweepAhead<kModeTriggered, Sample> a(chunk + n * 2, m, &setup, L, state->sweep, levels);
        FilterPassStereo(chunk, n, run, d, &state->channel[0], &state->channel[1], &totals, &a);
        state->sweep = a.state, steady = a.Finish(), swept = a.done;
      } else {
        NoSweepAhead none;
        FilterPassStereo(chunk, n, run, d, &state->channel[0], &state->channel[1], &totals, &none);
      }
    } else {
      FilterPassMono(chunk, n, run, d, &state->channel[0], &totals);
    }
    if (totals.peak1 > kFloatLargest || totals.peak2 > kFloatLargest)
      SaturateInfinities(chunk, n * kChannels);
    if constexpr (kPcm) ToPcmLoop(chunk, stored, n * kChannels);
    // Checked at every chunk, not only after the block: within one long media sample
    // a resonator the sweep drives unstable would otherwise grow past every bound.
    RestartIfRunaway(&state->channel[0]);
    if (kStereo) RestartIfRunaway(&state->channel[1]);
    state->coefficients = run.At(n);
    meters->display = display;
    done += n;
  }
  meters->peak1 = totals.peak1;
  meters->peak2 = totals.peak2;
  meters->level = w;
  meters->clip1 = totals.peak1 > 1.0;
  meters->clip2 = totals.peak2 > 1.0;
}

template <typename Stored, typename Coefficients>
void Run(Stored* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
         BlockMeters* meters) {
  if (setup.stereo)
    RunFrames<Stored, true, Coefficients>(samples, frames, setup, state, meters);
  else
    RunFrames<Stored, false, Coefficients>(samples, frames, setup, state, meters);
}

}  // namespace
