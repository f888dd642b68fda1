// The passes of the frame loop, for the two units that compile them: BlockProcess.cpp
// for any SSE2 processor and BlockProcessAvx2.cpp for processors with AVX2, which
// includes this header under its target so that the same source comes out in VEX
// encoding. Everything here has internal linkage, so the two builds never mix.
//
// The frames of a block go through in chunks, each in three passes with the same
// arithmetic as a frame-by-frame loop:
//   1. sweep: sweep step and shaping -> L for every frame (the level only where the
//      mode uses it, and for the last frame, which the meters read);
//   2. coefficients for every frame's L, several frames per vector operation; when
//      every L of the chunk is the same (a Manual sweep at rest, a Triggered one at
//      the floor) one set serves the whole chunk;
//   3. filter and output stage, frame i with the coefficients of frame i - 1.
// The coefficients do not depend on the filter's output, so computing them ahead
// changes no result; it only lets the processor overlap the long chains.
#pragma once
#include <emmintrin.h>

#include "engine/BlockProcess.h"

namespace {

constexpr DWORD kChunk = 64;

// The library's fabs goes through the x87 unit here; the builtin is one SSE mask.
KV_ALWAYS_INLINE double Magnitude(double x) { return __builtin_fabs(x); }

struct CoefficientRun {
  alignas(32) double b0[kChunk];
  alignas(32) double b1[kChunk];
  alignas(32) double b2[kChunk];
  alignas(32) double a1[kChunk];
  alignas(32) double a2[kChunk];
};

// w of one frame: the larger magnitude of its dry values.
template <typename Sample, bool kStereo>
KV_ALWAYS_INLINE double FrameLevel(const Sample* frame) {
  double w = Magnitude(static_cast<double>(frame[0]) + kDenormalGuard);
  if (kStereo) {
    const double w2 = Magnitude(static_cast<double>(frame[1]) + kDenormalGuard);
    if (w2 > w) w = w2;
  }
  return w;
}

// The sweep step a live "Mode" value selects (anything else steps as Manual).
KV_ALWAYS_INLINE int SweepKind(int mode) {
  return mode == kModeAutoWah || mode == kModeTriggered ? mode : kModeManual;
}

// Pass 1 from frame i on while the live mode selects kKind, which is read at every
// frame. Returns the frame it stopped at; clears *steady when an L differs from L[0].
template <int kKind, typename Sample, bool kStereo>
DWORD SweepRun(const Sample* samples, DWORD i, DWORD frames, const BlockSetup& setup, double* p, double* L,
               bool* steady) {
  const SweepSetup& s = setup.sweep;
  double state = *p;
  bool same = *steady;
  for (; i < frames && SweepKind(*setup.mode) == kKind; ++i) {
    const double w = kKind == kModeTriggered ? FrameLevel<Sample, kStereo>(samples + i * (kStereo ? 2 : 1)) : 0.0;
    L[i] = ShapeSweep(SweepStep(kKind, s, w, &state));
    same = same && L[i] == L[0];
  }
  *p = state;
  *steady = same;
  return i;
}

// Pass 1: shaped sweep positions of `frames` frames (at least one). Returns the
// level of the last; *steady tells whether every L is the same.
template <typename Sample, bool kStereo>
double SweepPass(const Sample* samples, DWORD frames, const BlockSetup& setup, double* p, double* L,
                 bool* steady) {
  *steady = true;
  for (DWORD i = 0; i < frames;) {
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

// Pass 2 on any SSE2 processor: two frames at a time (an odd last one in both lanes).
struct PairCoefficients {
  static void Pass(const CoefficientSetup& k, const double* L, DWORD frames, CoefficientRun* run) {
    PassFrom(k, L, 0, frames, run);
  }
  // Frames i (even) to frames - 1.
  static void PassFrom(const CoefficientSetup& k, const double* L, DWORD i, DWORD frames, CoefficientRun* run) {
    CoefficientPair c;
    for (; i + 1 < frames; i += 2) {
      CoefficientPairStep(k, _mm_loadu_pd(L + i), &c);
      _mm_store_pd(run->b0 + i, c.b0);
      _mm_store_pd(run->b1 + i, c.b1);
      _mm_store_pd(run->b2 + i, c.b2);
      _mm_store_pd(run->a1 + i, c.a1);
      _mm_store_pd(run->a2 + i, c.a2);
    }
    if (i < frames) {
      CoefficientPairStep(k, _mm_set1_pd(L[i]), &c);
      _mm_store_sd(run->b0 + i, c.b0);
      _mm_store_sd(run->b1 + i, c.b1);
      _mm_store_sd(run->b2 + i, c.b2);
      _mm_store_sd(run->a1 + i, c.a1);
      _mm_store_sd(run->a2 + i, c.a2);
    }
  }
};

// Loads and stores of one stereo frame as a lane pair.
KV_ALWAYS_INLINE __m128d LoadFrame(const float* s) {
  return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(s))));
}
KV_ALWAYS_INLINE __m128d LoadFrame(const double* s) { return _mm_loadu_pd(s); }
KV_ALWAYS_INLINE void StoreFrame(float* s, __m128d v) {
  _mm_store_sd(reinterpret_cast<double*>(s), _mm_castps_pd(_mm_cvtpd_ps(v)));
}
KV_ALWAYS_INLINE void StoreFrame(double* s, __m128d v) { _mm_storeu_pd(s, v); }

struct OutputTotals {
  double peak1 = 0.0, peak2 = 0.0;
  bool clip1 = false, clip2 = false;
};

// Where pass 3 takes the coefficients of frame i (i >= 1) from: the run of pass 2,
// or one set for the whole chunk.
struct RunCoefficients {
  const CoefficientRun& run;
  KV_ALWAYS_INLINE WahCoefficients At(DWORD i) const {
    return WahCoefficients{run.b0[i], run.b1[i], run.b2[i], run.a1[i], run.a2[i]};
  }
  static constexpr bool kSteady = false;
};

struct SteadyCoefficients {
  WahCoefficients set;
  KV_ALWAYS_INLINE WahCoefficients At(DWORD) const { return set; }
  static constexpr bool kSteady = true;
};

// Pass 3, one channel. `first` holds the coefficients carried into the chunk.
template <typename Sample, typename Source>
void FilterPassMono(Sample* samples, DWORD frames, const WahCoefficients& first, const Source& source,
                    const DerivedValues& d, WahChannel* channel, OutputTotals* totals) {
  WahChannel st = *channel;
  WahCoefficients coef = first;
  double peak = totals->peak1;
  bool clipped = totals->clip1;
  for (DWORD i = 0; i < frames; ++i) {
    double E;
    const double s = ChannelStep(coef, d.allpass, &st, static_cast<double>(samples[i]), &E);
    const double out = d.dryGain * E + d.wetGain * s;
    if (out > 1.0 || out < -1.0) clipped = true;
    samples[i] = static_cast<Sample>(out);
    const double magnitude = Magnitude(out);
    if (magnitude > peak) peak = magnitude;
    coef = source.At(i);
  }
  *channel = st;
  totals->peak1 = peak;
  totals->clip1 = clipped;
}

// The lane pair of frame i + 1's coefficients for both channels.
struct CoefficientLanes {
  __m128d b0, b1, b2, a1, a2;
};
KV_ALWAYS_INLINE void LoadLanes(const RunCoefficients& source, DWORD i, CoefficientLanes* c) {
  c->b0 = _mm_load1_pd(&source.run.b0[i]);
  c->b1 = _mm_load1_pd(&source.run.b1[i]);
  c->b2 = _mm_load1_pd(&source.run.b2[i]);
  c->a1 = _mm_load1_pd(&source.run.a1[i]);
  c->a2 = _mm_load1_pd(&source.run.a2[i]);
}
KV_ALWAYS_INLINE void LoadLanes(const SteadyCoefficients&, DWORD, CoefficientLanes*) {}

// Pass 3, both channels in the two lanes.
template <typename Sample, typename Source>
void FilterPassStereo(Sample* samples, DWORD frames, const WahCoefficients& first, const Source& source,
                      const DerivedValues& d, WahChannel* channel1, WahChannel* channel2,
                      OutputTotals* totals) {
  WahChannelPair st{_mm_set_pd(channel2->x1, channel1->x1), _mm_set_pd(channel2->x2, channel1->x2),
                    _mm_set_pd(channel2->y1, channel1->y1), _mm_set_pd(channel2->y2, channel1->y2),
                    _mm_set_pd(channel2->ap, channel1->ap), _mm_set_pd(channel2->yp, channel1->yp),
                    _mm_set_pd(channel2->s, channel1->s)};
  const __m128d allpass = _mm_set1_pd(d.allpass), dry = _mm_set1_pd(d.dryGain), wet = _mm_set1_pd(d.wetGain);
  const __m128d plusOne = _mm_set1_pd(1.0), minusOne = _mm_set1_pd(-1.0);
  const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  __m128d peak = _mm_set_pd(totals->peak2, totals->peak1);
  __m128d clipped = _mm_setzero_pd();
  CoefficientLanes c{_mm_set1_pd(first.b0), _mm_set1_pd(first.b1), _mm_set1_pd(first.b2), _mm_set1_pd(first.a1),
                     _mm_set1_pd(first.a2)};
  // A steady chunk changes the coefficients once, after its first frame.
  DWORD i = 0, end = Source::kSteady && frames > 0 ? 1 : frames;
  for (;;) {
    for (; i < end; ++i) {
      __m128d E;
      const __m128d s = ChannelPairStep(c.b0, c.b1, c.b2, c.a1, c.a2, allpass, &st, LoadFrame(samples), &E);
      const __m128d out = _mm_add_pd(_mm_mul_pd(dry, E), _mm_mul_pd(wet, s));
      clipped = _mm_or_pd(clipped, _mm_or_pd(_mm_cmpgt_pd(out, plusOne), _mm_cmplt_pd(out, minusOne)));
      StoreFrame(samples, out);
      // max keeps the running peak when the new magnitude is not a number
      peak = _mm_max_pd(_mm_and_pd(out, magnitudeMask), peak);
      samples += 2;
      LoadLanes(source, i, &c);
    }
    if (end == frames) break;
    const WahCoefficients k = source.At(0);
    c = CoefficientLanes{_mm_set1_pd(k.b0), _mm_set1_pd(k.b1), _mm_set1_pd(k.b2), _mm_set1_pd(k.a1),
                         _mm_set1_pd(k.a2)};
    end = frames;
  }
  alignas(16) double lanes[2];
  const auto unpack = [&](__m128d v, double* c1, double* c2) {
    _mm_store_pd(lanes, v);
    *c1 = lanes[0];
    *c2 = lanes[1];
  };
  unpack(st.x1, &channel1->x1, &channel2->x1);
  unpack(st.x2, &channel1->x2, &channel2->x2);
  unpack(st.y1, &channel1->y1, &channel2->y1);
  unpack(st.y2, &channel1->y2, &channel2->y2);
  unpack(st.ap, &channel1->ap, &channel2->ap);
  unpack(st.yp, &channel1->yp, &channel2->yp);
  unpack(st.s, &channel1->s, &channel2->s);
  unpack(peak, &totals->peak1, &totals->peak2);
  const int clipBits = _mm_movemask_pd(clipped);
  totals->clip1 = totals->clip1 || (clipBits & 1) != 0;
  totals->clip2 = totals->clip2 || (clipBits & 2) != 0;
}

template <typename Sample, bool kStereo, typename Source>
KV_ALWAYS_INLINE void FilterPass(Sample* chunk, DWORD n, const WahCoefficients& first, const Source& source,
                                 const DerivedValues& d, DspState* state, OutputTotals* totals) {
  if (kStereo)
    FilterPassStereo(chunk, n, first, source, d, &state->channel[0], &state->channel[1], totals);
  else
    FilterPassMono(chunk, n, first, source, d, &state->channel[0], totals);
}

template <typename Sample, bool kStereo, typename Coefficients>
void RunFrames(Sample* samples, DWORD frames, const BlockSetup& setup, DspState* state, BlockMeters* meters) {
  const DerivedValues d = *setup.derived;
  CoefficientSetup k;
  MakeCoefficientSetup(d, setup.rate, &k);
  alignas(32) double L[kChunk];
  CoefficientRun run;
  OutputTotals totals;
  double w = 0.0;
  for (DWORD done = 0; done < frames;) {
    const DWORD n = frames - done < kChunk ? frames - done : kChunk;
    Sample* chunk = samples + done * (kStereo ? 2 : 1);
    bool steady;
    w = SweepPass<Sample, kStereo>(chunk, n, setup, &state->sweep, L, &steady);
    const WahCoefficients first = state->coefficients;
    if (steady) {
      CoefficientPair c;
      CoefficientPairStep(k, _mm_set1_pd(L[0]), &c);
      const SteadyCoefficients source{WahCoefficients{_mm_cvtsd_f64(c.b0), _mm_cvtsd_f64(c.b1), _mm_cvtsd_f64(c.b2),
                                                      _mm_cvtsd_f64(c.a1), _mm_cvtsd_f64(c.a2)}};
      FilterPass<Sample, kStereo>(chunk, n, first, source, d, state, &totals);
      state->coefficients = source.set;
    } else {
      Coefficients::Pass(k, L, n, &run);
      FilterPass<Sample, kStereo>(chunk, n, first, RunCoefficients{run}, d, state, &totals);
      state->coefficients = RunCoefficients{run}.At(n - 1);
    }
    meters->display = L[n - 1];
    done += n;
  }
  meters->peak1 = totals.peak1;
  meters->peak2 = totals.peak2;
  meters->level = w;
  meters->clip1 = totals.clip1;
  meters->clip2 = totals.clip2;
}

template <typename Sample, typename Coefficients>
void Run(Sample* samples, DWORD frames, const BlockSetup& setup, DspState* state, BlockMeters* meters) {
  if (setup.stereo)
    RunFrames<Sample, true, Coefficients>(samples, frames, setup, state, meters);
  else
    RunFrames<Sample, false, Coefficients>(samples, frames, setup, state, meters);
}

}  // namespace
