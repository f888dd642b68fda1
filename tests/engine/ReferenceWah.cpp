/*
 * Filters each frame with the coefficients left by the frame before, then moves the sweep and
 * computes the coefficients for the next frame. Start must run before Block, since the constructor
 * stores only the format; it loads the values, clears all state and calls Derive. Retune replaces
 * the values and what Derive makes of them, but keeps the sweep and filter memory, so a running
 * signal goes on without a restart.
 */
#include "ReferenceWah.h"

#include <cmath>

namespace {
const double kEps = static_cast<double>(1e-30f);
// Tenths of a decibel to a linear factor: -200 is -20 dB and gives 0.1.
double Db(int tenths) { return std::pow(10.0, tenths / 200.0); }
}  // namespace

ReferenceWah::ReferenceWah(double rate, bool formatSet, int channels)
    : rate_(rate), formatSet_(formatSet), channels_(channels) {}

void ReferenceWah::Derive() {
  // With no format, or one that says 0 Hz, the engine computes as at 44100.
  const double r = (formatSet_ && rate_ > 0) ? rate_ : 44100.0;
  // Stays 0 only with no format, which makes T return 0: attack_ becomes 1 and release_ 0, so the
  // triggered sweep moves at once.
  const double fs = formatSet_ ? r : 0.0;
  // Whole samples per beat, fraction dropped: 2646000 / 130 gives 20353. Tempo must not be 0.
  const long long perBeat = static_cast<long long>(r * 60 / v_[8]);
  increment = 1.0 / static_cast<double>(perBeat);
  theta_ = Db(v_[11]);
  // Scaled by the threshold so that a level of twice theta_ aims the sweep at exactly Wah / 100.
  k_ = (v_[1] / 100.0) / theta_;
  // Per-frame factor that decays to a tenth in ms milliseconds: 10 ms at 44100 is 441 frames.
  auto T = [fs](int ms) { return fs > 0 ? std::pow(0.1, 1.0 / (ms * fs / 1000.0)) : 0.0; };
  attack_ = 1.0 - T(v_[9]);
  release_ = T(v_[10]);
  const double t = std::tan(1005.309648 / r);
  c = (t - 1.0) / (t + 1.0);
  fL_ = v_[2];
  qL_ = v_[3] / 10.0;
  gL_ = Db(v_[4]);
  fH_ = v_[5];
  qH_ = v_[6] / 10.0;
  gH_ = Db(v_[7]);
  gO_ = Db(v_[12]) * 4.5;
  wet_ = v_[13] * 0.01;
  dry_ = 1.0 - wet_;
}

void ReferenceWah::Start(const int params[14]) {
  for (int i = 0; i < 14; ++i) v_[i] = params[i];
  // Auto Wah starts on the rising half of its triangle at the height of the Wah setting: 70 gives
  // p = 0.35, and 2 * p = 0.7.
  p = v_[0] == 0 ? v_[1] / 100.0 : v_[0] == 1 ? v_[1] / 200.0 : 0.0;
  level = 0.0;
  peak[0] = peak[1] = 0.0;
  clip[0] = clip[1] = 0;
  ch_[0] = ch_[1] = Channel();
  b0 = 1.0;
  b1 = b2 = a1 = a2 = 0.0;
  Derive();
}

void ReferenceWah::Retune(const int params[14]) {
  for (int i = 0; i < 14; ++i) v_[i] = params[i];
  Derive();
}

double ReferenceWah::Filter(Channel& ch, double x, double* dry) const {
  const double E = x + kEps;
  const double y = b0 * E + b1 * ch.x1 + b2 * ch.x2 + a1 * ch.y1 + a2 * ch.y2;
  ch.x2 = ch.x1;
  ch.y2 = ch.y1;
  ch.x1 = E;
  ch.y1 = y;
  // On the right ch.ap is still the previous output and ch.yp the previous input, so this has to
  // come before ch.yp is updated.
  ch.ap = ((y - ch.ap) * c + ch.yp) + kEps;
  ch.yp = y;
  const double h = (y - ch.ap) * 0.5;
  ch.s = (h - ch.s) * 0.7 + ch.s;
  *dry = E;
  return ch.s;
}

void ReferenceWah::Coefficients(double L) {
  const double r = (formatSet_ && rate_ > 0) ? rate_ : 44100.0;
  // The last factor is 0.75 at either end of the sweep and 0.625 at L = 0.5.
  const double S = (gL_ + (gH_ - gL_) * L) * (gO_ * ((((1 - L) * (1 - L) + L * L) * 0.5 * 0.5) + 0.5));
  const double w0 = (fL_ + (fH_ - fL_) * L) * 6.2831853 / r;
  const double alpha = std::sin(w0) / ((qL_ + (qH_ - qL_) * L) * 2);
  const double inv = 1 / (1 + alpha);
  b0 = (alpha * S) * inv;
  b1 = ((alpha * (-(0.45 + 0.93))) * S) * inv;
  b2 = (((alpha * 0.45) * 0.93) * S) * inv;
  // a1 and a2 carry their signs already, because Filter adds the feedback terms.
  a1 = 2 * std::cos(w0) * inv;
  a2 = -(1 - alpha) * inv;
}

void ReferenceWah::Block(double* frames, int count) {
  const double target = v_[1] / 100.0 + kEps;
  double k[2] = {0, 0};
  double w = 0;
  for (int f = 0; f < count; ++f) {
    for (int ch = 0; ch < channels_; ++ch) {
      double E;
      const double s = Filter(ch_[ch], frames[f * channels_ + ch], &E);
      // Channel 0 restarts w in each frame, so w is the louder channel of this frame, not of the
      // block.
      if (ch == 0 || std::fabs(E) > w) w = std::fabs(E);
      const double out = dry_ * E + wet_ * s;
      if (out > 1.0 || out < -1.0) clip[ch] = 3;
      frames[f * channels_ + ch] = out;
      if (std::fabs(out) > k[ch]) k[ch] = std::fabs(out);
    }
    double o;
    if (v_[0] == 0) {
      p = (target - p) * 0.001 + p;
      o = p;
    } else if (v_[0] == 1) {
      o = p < 0.5 ? 2 * p : 2 * (1 - p);
      p += increment;
      // Restarts at exactly 0 and drops any overshoot.
      if (p >= 1.0) p = 0.0;
    } else {
      if (w - theta_ > 0) {
        p = (k_ * (w - theta_) - p) * attack_ + p;
        if (p > 1.0) p = 1.0;
      } else {
        p = release_ * p;
        if (p < static_cast<double>(1e-6f)) p = 0.0;
      }
      o = p;
    }
    // Smooths the ends of the sweep: 0 and 1 stay put, 0.25 becomes 2.5 * 0.0625 = 0.15625.
    const double L = (3 - (o + o)) * (o * o);
    display = L;
    Coefficients(L);
  }
  level = w;  // the engine's restart logic is checked separately
  for (int ch = 0; ch < 2; ++ch)
    if (k[ch] > peak[ch]) peak[ch] = k[ch];
}
