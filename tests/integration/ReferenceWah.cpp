/*
 * Models the effect in double precision. Each channel runs through a second-order filter, then a
 * first-order all-pass stage and a smoother, and is mixed with its input. After each frame the
 * sweep position moves according to Mode and yields new coefficients, so a frame is always
 * filtered with those worked out from the frame before. All state is local to the call: a signal
 * must be passed whole, since a second call starts again from silence.
 */
#include "tests/integration/ReferenceWah.h"
#include <cmath>

namespace {

const double kEps = static_cast<double>(1e-30f);

// Tenths of a decibel to an amplitude factor: -200 gives 0.1, 120 gives about 3.98.
double Db(int tenths) { return std::pow(10.0, tenths / 200.0); }
// The factor that, applied once per sample, leaves a tenth after ms milliseconds: 300 ms at 44100
// Hz is 13230 samples.
double PerSampleDecay(int ms, double rate) { return std::pow(0.1, 1.0 / (ms * rate / 1000.0)); }

struct Channel {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0, ap = 0, yp = 0, s = 0;
};

}  // namespace

WahSettings DefaultWahSettings() {
  return WahSettings{{1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100}};
}

// There is state for two channels, so channels must be 1 or 2, and Tempo must not be 0.
void ReferenceWahProcess(const WahSettings& p, double r, int channels, std::vector<double>* frames) {
  enum { Mode, Wah, LowFreq, LowQ, LowGain, HighFreq, HighQ, HighGain, Tempo, Attack, Release, Threshold, Output, Mix };
  // Frames per beat are cut to a whole number: 120 at 44100 Hz gives 22050.
  const double inc = 1.0 / static_cast<double>(static_cast<long long>(r * 60 / p.v[Tempo]));
  const double theta = Db(p.v[Threshold]);
  const double k = (p.v[Wah] / 100.0) / theta;
  const double attack = 1 - PerSampleDecay(p.v[Attack], r);
  const double release = PerSampleDecay(p.v[Release], r);
  const double t = std::tan(1005.309648 / r);
  const double c = (t - 1) / (t + 1);
  const double fL = p.v[LowFreq], qL = p.v[LowQ] / 10.0, gL = Db(p.v[LowGain]);
  const double fH = p.v[HighFreq], qH = p.v[HighQ] / 10.0, gH = Db(p.v[HighGain]);
  const double gO = Db(p.v[Output]) * 4.5;
  const double wet = p.v[Mix] * 0.01, dry = 1 - wet;
  const double target = p.v[Wah] / 100.0 + kEps;

  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double sweep = p.v[Mode] == 0 ? p.v[Wah] / 100.0 : p.v[Mode] == 1 ? p.v[Wah] / 200.0 : 0.0;
  Channel ch[2];
  std::vector<double>& d = *frames;
  const size_t count = d.size() / channels;
  for (size_t f = 0; f < count; ++f) {
    double level = 0;
    for (int c2 = 0; c2 < channels; ++c2) {
      Channel& st = ch[c2];
      double x = d[f * channels + c2];
      double E = x + kEps;
      double y = b0 * E + b1 * st.x1 + b2 * st.x2 + a1 * st.y1 + a2 * st.y2;
      st.x2 = st.x1; st.y2 = st.y1; st.x1 = E; st.y1 = y;
      st.ap = ((y - st.ap) * c + st.yp) + kEps;
      st.yp = y;
      double h = (y - st.ap) * 0.5;
      st.s = (h - st.s) * 0.7 + st.s;
      d[f * channels + c2] = dry * E + wet * st.s;
      // The louder channel drives the sweep, which both share.
      if (std::fabs(E) > level) level = std::fabs(E);
    }
    double o;
    if (p.v[Mode] == 0) {
      sweep = (target - sweep) * 0.001 + sweep;
      o = sweep;
    } else if (p.v[Mode] == 1) {
      // A triangle: positions 0.25 and 0.75 both give 0.5, and 0.5 gives the peak of 1.
      o = sweep < 0.5 ? 2 * sweep : 2 * (1 - sweep);
      sweep += inc;
      if (sweep >= 1.0) sweep = 0.0;
    } else {
      if (level - theta > 0) {
        sweep = (k * (level - theta) - sweep) * attack + sweep;
        if (sweep > 1.0) sweep = 1.0;
      } else {
        sweep = release * sweep;
        if (sweep < static_cast<double>(1e-6f)) sweep = 0.0;
      }
      o = sweep;
    }
    // Eases both ends of the sweep: 0.25 becomes 0.15625, while 0, 0.5 and 1 stay put.
    double L = (3 - (o + o)) * (o * o);
    double S = (gL + (gH - gL) * L) * (gO * ((((1 - L) * (1 - L) + L * L) * 0.5 * 0.5) + 0.5));
    double w0 = (fL + (fH - fL) * L) * 6.2831853 / r;
    double alpha = std::sin(w0) / ((qL + (qH - qL) * L) * 2);
    double inv = 1 / (1 + alpha);
    b0 = (alpha * S) * inv;
    b1 = ((alpha * -(0.45 + 0.93)) * S) * inv;
    b2 = (((alpha * 0.45) * 0.93) * S) * inv;
    a1 = 2 * std::cos(w0) * inv;
    // The sign is already turned, so the filter adds the feedback terms.
    a2 = -(1 - alpha) * inv;
  }
}
