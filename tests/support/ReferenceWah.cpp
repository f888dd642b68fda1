/*
 * Models the effect in double precision to give tests the output they should expect. Process calls
 * Start once, which sets the parameters, clears the history and derives the constants, and then
 * Block, which filters in place and updates the sweep after each frame. With a Mix list it feeds
 * Block one frame at a time and calls Retune when the value changes. The running state sits in the
 * object, so splitting the frames over several Block calls gives the same samples. Rounding to the
 * stream's type comes last and does not feed back into the filter.
 */
#include "tests/support/ReferenceWah.h"

#include <cmath>

namespace wah_ref {

namespace {
const double kEps = static_cast<double>(1e-30f);
const double kSweepFloor = static_cast<double>(1e-6f);
double Db(int tenths) { return std::pow(10.0, tenths / 200.0); }
}  // namespace

Values Defaults() {
  return Values{{1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100}};
}

double ToStream(double v, Stream format) {
  if (format == Stream::Float64) return v;
  const float rounded = static_cast<float>(v);
  if (format == Stream::Float32) return rounded;
  long s = static_cast<long>(static_cast<double>(rounded) * 32768.0);  // toward zero
  if (s > 32767) s = 32767;
  if (s < -32768) s = -32768;
  return s / 32768.0;
}

ReferenceWah::ReferenceWah(double rate, int channels) : rate_(rate), channels_(channels) {}

void ReferenceWah::Derive() {
  const double r = rate_;
  const long long perBeat = static_cast<long long>(r * 60 / v_[Tempo]);
  increment_ = 1.0 / static_cast<double>(perBeat);
  theta_ = Db(v_[Threshold]);
  k_ = (v_[Wah] / 100.0) / theta_;
  auto T = [r](int ms) { return std::pow(0.1, 1.0 / (ms * r / 1000.0)); };  // decay per sample
  attack_ = 1.0 - T(v_[Attack]);
  release_ = T(v_[Release]);
  // Stability near half the rate: the all-pass corner goes no higher than r / 2, the
  // resonator's frequencies no higher than 0.49995 r.
  const double corner = std::fmin(320.0, r / 2);
  // 1005.309648 is pi times 320, so the factor brings in the limited corner; it is 1 at any rate
  // from 640 Hz up.
  const double t = std::tan(1005.309648 / r * (corner / 320.0));
  c_ = (t - 1.0) / (t + 1.0);
  // At 8000 Hz the limit is 3999.6, so a HighFreq of 4000 is lowered slightly and the sine in
  // Coefficients stays above zero.
  const double top = 0.49995 * r;
  fL_ = std::fmin(v_[LowFreq], top);
  qL_ = v_[LowQ] / 10.0;
  gL_ = Db(v_[LowGain]);
  fH_ = std::fmin(v_[HighFreq], top);
  qH_ = v_[HighQ] / 10.0;
  gH_ = Db(v_[HighGain]);
  gO_ = Db(v_[Output]) * 4.5;
  wet_ = v_[Mix] * 0.01;
  dry_ = 1.0 - wet_;
}

void ReferenceWah::Start(const int params[kParamCount]) {
  for (int i = 0; i < kParamCount; ++i) v_[i] = params[i];
  // Mode 1 starts at half the Wah fraction: Wah 50 gives 0.25, which the triangle in Block turns
  // into 0.5.
  p_ = v_[Mode] == 0 ? v_[Wah] / 100.0 : v_[Mode] == 1 ? v_[Wah] / 200.0 : 0.0;
  peak[0] = peak[1] = 0.0;
  ch_[0] = ch_[1] = Channel();
  b0_ = 1.0;
  b1_ = b2_ = a1_ = a2_ = 0.0;
  Derive();
}

// Leaves the sweep position, filter history and current coefficients alone, so a parameter change
// does not restart the sound.
void ReferenceWah::Retune(const int params[kParamCount]) {
  for (int i = 0; i < kParamCount; ++i) v_[i] = params[i];
  Derive();
}

double ReferenceWah::Filter(Channel& ch, double x, double* dry) const {
  const double E = x + kEps;
  const double y = b0_ * E + b1_ * ch.x1 + b2_ * ch.x2 + a1_ * ch.y1 + a2_ * ch.y2;
  ch.x2 = ch.x1;
  ch.y2 = ch.y1;
  ch.x1 = E;
  ch.y1 = y;
  ch.ap = ((y - ch.ap) * c_ + ch.yp) + kEps;
  ch.yp = y;
  const double h = (y - ch.ap) * 0.5;
  ch.s = (h - ch.s) * 0.7 + ch.s;
  *dry = E;
  return ch.s;
}

void ReferenceWah::Coefficients(double L) {
  const double S =
      (gL_ + (gH_ - gL_) * L) * (gO_ * ((((1 - L) * (1 - L) + L * L) * 0.5 * 0.5) + 0.5));
  const double w0 = (fL_ + (fH_ - fL_) * L) * 6.2831853 / rate_;
  const double alpha = std::sin(w0) / ((qL_ + (qH_ - qL_) * L) * 2);
  const double inv = 1 / (1 + alpha);
  b0_ = (alpha * S) * inv;
  b1_ = ((alpha * (-(0.45 + 0.93))) * S) * inv;
  b2_ = (((alpha * 0.45) * 0.93) * S) * inv;
  a1_ = 2 * std::cos(w0) * inv;
  a2_ = -(1 - alpha) * inv;
}

void ReferenceWah::Block(double* frames, int count) {
  const double target = v_[Wah] / 100.0 + kEps;
  double k[2] = {0, 0};
  for (int f = 0; f < count; ++f) {
    double w = 0;  // the frame's level
    for (int ch = 0; ch < channels_; ++ch) {
      double E;
      const double s = Filter(ch_[ch], frames[f * channels_ + ch], &E);
      if (std::fabs(E) > w) w = std::fabs(E);
      const double out = dry_ * E + wet_ * s;
      frames[f * channels_ + ch] = out;
      if (std::fabs(out) > k[ch]) k[ch] = std::fabs(out);
    }
    double o;
    if (v_[Mode] == 0) {
      p_ = (target - p_) * 0.001 + p_;
      o = p_;
    } else if (v_[Mode] == 1) {
      o = p_ < 0.5 ? 2 * p_ : 2 * (1 - p_);
      p_ += increment_;
      if (p_ >= 1.0) p_ = 0.0;
    } else {
      if (w - theta_ > 0) {
        // The position moves towards k_ times the excess over the threshold. Threshold -200 gives
        // theta_ = 0.1, and with Wah 50 k_ is 0.5 / 0.1 = 5, so a steady level of 0.3 aims at 5 *
        // 0.2 = 1.0.
        p_ = (k_ * (w - theta_) - p_) * attack_ + p_;
        if (p_ > 1.0) p_ = 1.0;
      } else {
        p_ = release_ * p_;
        if (p_ < kSweepFloor) p_ = 0.0;
      }
      o = p_;
    }
    const double L = (3 - (o + o)) * (o * o);
    display = L;
    Coefficients(L);
  }
  // For mono k[1] stays 0, so this does not raise peak[1]. The peaks are taken before rounding and
  // build up over successive blocks until Start clears them.
  for (int ch = 0; ch < 2; ++ch)
    if (k[ch] > peak[ch]) peak[ch] = k[ch];
}

std::vector<double> Process(const Values& q, int channels, double rate,
                            const std::vector<double>& in, Stream format,
                            const std::vector<int>* mixAt) {
  ReferenceWah model(rate, channels);
  model.Start(q.v);
  const int frames = static_cast<int>(in.size() / channels);
  std::vector<double> out(in.begin(), in.begin() + static_cast<size_t>(frames) * channels);
  if (!mixAt) {
    model.Block(out.data(), frames);
  } else {
    Values live = q;
    for (int f = 0; f < frames; ++f) {
      if (live[Mix] != (*mixAt)[f]) {
        live[Mix] = (*mixAt)[f];
        model.Retune(live.v);
      }
      model.Block(out.data() + f * channels, 1);
    }
  }
  for (double& s : out) s = ToStream(s, format);
  // Pads with zeros: five stereo samples make two whole frames, and the fifth comes out as 0.
  out.resize(in.size());  // a part frame at the end is not processed
  return out;
}

}  // namespace wah_ref
