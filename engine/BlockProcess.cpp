#include "engine/BlockProcess.h"

#include <emmintrin.h>

// The frames of a block go through in chunks, each in three passes with the same
// arithmetic as a frame-by-frame loop:
//   1. sweep: level of every frame (from its input), sweep step, shaping -> L;
//   2. coefficients for every frame's L, two frames per SSE2 operation;
//   3. filter and output stage, frame i with the coefficients of frame i - 1.
// The coefficients do not depend on the filter's output, so computing them ahead
// changes no result; it only lets the processor overlap the long chains.
namespace {

constexpr DWORD kChunk = 64;

// The library's fabs goes through the x87 unit here; the builtin is one SSE mask.
KV_ALWAYS_INLINE double Magnitude(double x) { return __builtin_fabs(x); }

struct CoefficientRun {
  alignas(16) double b0[kChunk];
  alignas(16) double b1[kChunk];
  alignas(16) double b2[kChunk];
  alignas(16) double a1[kChunk];
  alignas(16) double a2[kChunk];
};

// Pass 1: shaped sweep positions of `frames` frames. Returns the level of the last.
template <typename Sample, bool kStereo>
double SweepPass(const Sample* samples, DWORD frames, const BlockSetup& setup, double* p, double* L) {
  double w = 0.0;
  for (DWORD i = 0; i < frames; ++i) {
    w = Magnitude(static_cast<double>(samples[0]) + kDenormalGuard);
    if (kStereo) {
      const double w2 = Magnitude(static_cast<double>(samples[1]) + kDenormalGuard);
      if (w2 > w) w = w2;
    }
    L[i] = ShapeSweep(SweepStep(*setup.mode, setup.sweep, w, p));
    samples += kStereo ? 2 : 1;
  }
  return w;
}

// Pass 2: coefficients for every L, two at a time (an odd last one in both lanes).
void CoefficientPass(const CoefficientSetup& k, const double* L, DWORD frames, CoefficientRun* run) {
  CoefficientPair c;
  DWORD i = 0;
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

// Pass 3, one channel. `first` holds the coefficients carried into the chunk.
template <typename Sample>
void FilterPassMono(Sample* samples, DWORD frames, const WahCoefficients& first, const CoefficientRun& run,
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
    coef = WahCoefficients{run.b0[i], run.b1[i], run.b2[i], run.a1[i], run.a2[i]};
  }
  *channel = st;
  totals->peak1 = peak;
  totals->clip1 = clipped;
}

// Pass 3, both channels in the two lanes.
template <typename Sample>
void FilterPassStereo(Sample* samples, DWORD frames, const WahCoefficients& first, const CoefficientRun& run,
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
  __m128d b0 = _mm_set1_pd(first.b0), b1 = _mm_set1_pd(first.b1), b2 = _mm_set1_pd(first.b2);
  __m128d a1 = _mm_set1_pd(first.a1), a2 = _mm_set1_pd(first.a2);
  for (DWORD i = 0; i < frames; ++i) {
    __m128d E;
    const __m128d s = ChannelPairStep(b0, b1, b2, a1, a2, allpass, &st, LoadFrame(samples), &E);
    const __m128d out = _mm_add_pd(_mm_mul_pd(dry, E), _mm_mul_pd(wet, s));
    clipped = _mm_or_pd(clipped, _mm_or_pd(_mm_cmpgt_pd(out, plusOne), _mm_cmplt_pd(out, minusOne)));
    StoreFrame(samples, out);
    // max keeps the running peak when the new magnitude is not a number
    peak = _mm_max_pd(_mm_and_pd(out, magnitudeMask), peak);
    samples += 2;
    b0 = _mm_load1_pd(run.b0 + i);
    b1 = _mm_load1_pd(run.b1 + i);
    b2 = _mm_load1_pd(run.b2 + i);
    a1 = _mm_load1_pd(run.a1 + i);
    a2 = _mm_load1_pd(run.a2 + i);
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

template <typename Sample, bool kStereo>
void RunFrames(Sample* samples, DWORD frames, const BlockSetup& setup, DspState* state, BlockMeters* meters) {
  const DerivedValues d = *setup.derived;
  CoefficientSetup k;
  MakeCoefficientSetup(d, setup.rate, &k);
  alignas(16) double L[kChunk];
  CoefficientRun run;
  OutputTotals totals;
  double w = 0.0;
  for (DWORD done = 0; done < frames;) {
    const DWORD n = frames - done < kChunk ? frames - done : kChunk;
    Sample* chunk = samples + done * (kStereo ? 2 : 1);
    w = SweepPass<Sample, kStereo>(chunk, n, setup, &state->sweep, L);
    CoefficientPass(k, L, n, &run);
    if (kStereo)
      FilterPassStereo(chunk, n, state->coefficients, run, d, &state->channel[0], &state->channel[1], &totals);
    else
      FilterPassMono(chunk, n, state->coefficients, run, d, &state->channel[0], &totals);
    state->coefficients = WahCoefficients{run.b0[n - 1], run.b1[n - 1], run.b2[n - 1], run.a1[n - 1], run.a2[n - 1]};
    meters->display = L[n - 1];
    done += n;
  }
  meters->peak1 = totals.peak1;
  meters->peak2 = totals.peak2;
  meters->level = w;
  meters->clip1 = totals.clip1;
  meters->clip2 = totals.clip2;
}

template <typename Sample>
void Run(Sample* samples, DWORD frames, const BlockSetup& setup, DspState* state, BlockMeters* meters) {
  if (setup.stereo)
    RunFrames<Sample, true>(samples, frames, setup, state, meters);
  else
    RunFrames<Sample, false>(samples, frames, setup, state, meters);
}

}  // namespace

void ProcessFramesFloat(float* samples, DWORD frames, const BlockSetup& setup, DspState* state,
                        BlockMeters* meters) {
  Run(samples, frames, setup, state, meters);
}

void ProcessFramesDouble(double* samples, DWORD frames, const BlockSetup& setup, DspState* state,
                         BlockMeters* meters) {
  Run(samples, frames, setup, state, meters);
}
