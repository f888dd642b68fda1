#include "engine/BlockProcess.h"

#include <cmath>

namespace {

// One channel of one frame: filter, mix, clip test, store, peak. Returns |dry|.
template <typename Sample>
inline double OutputStage(Sample* sample, const WahCoefficients& coef, double allpass, double wet,
                          double dry, WahChannel* channel, double* peak, bool* clipped) {
  double E;
  const double s = ChannelStep(coef, allpass, channel, static_cast<double>(*sample), &E);
  const double out = dry * E + wet * s;
  if (out > 1.0 || out < -1.0) *clipped = true;
  *sample = static_cast<Sample>(out);
  const double magnitude = std::fabs(out);
  if (magnitude > *peak) *peak = magnitude;
  return std::fabs(E);
}

// The loop works on local copies of the state so nothing aliases the samples.
template <typename Sample, bool kStereo>
void RunFrames(Sample* samples, DWORD frames, const BlockSetup& setup, DspState* state,
               BlockMeters* meters) {
  const DerivedValues d = *setup.derived;
  const SweepSetup sweep = setup.sweep;
  const double rate = setup.rate;
  WahCoefficients coef = state->coefficients;
  WahChannel channel1 = state->channel[0];
  WahChannel channel2 = state->channel[1];
  double p = state->sweep;
  double peak1 = 0.0, peak2 = 0.0, w = 0.0, L = meters->display;
  bool clip1 = false, clip2 = false;

  for (DWORD i = 0; i < frames; ++i) {
    w = OutputStage(samples, coef, d.allpass, d.wetGain, d.dryGain, &channel1, &peak1, &clip1);
    if (kStereo) {
      const double w2 =
          OutputStage(samples + 1, coef, d.allpass, d.wetGain, d.dryGain, &channel2, &peak2, &clip2);
      if (w2 > w) w = w2;
    }
    L = ShapeSweep(SweepStep(*setup.mode, sweep, w, &p));
    CoefficientStep(d, rate, L, &coef);
    samples += kStereo ? 2 : 1;
  }

  state->coefficients = coef;
  state->channel[0] = channel1;
  if (kStereo) state->channel[1] = channel2;
  state->sweep = p;
  meters->peak1 = peak1;
  meters->peak2 = peak2;
  meters->level = w;
  meters->display = L;
  meters->clip1 = clip1;
  meters->clip2 = clip2;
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
