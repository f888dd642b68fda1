/*
 * Computes the expected output of the effect sample by sample in double arithmetic. The Model
 * constructor turns the integer parameters into gains, rates and filter constants. For each frame,
 * ReferenceWah filters every channel with Step, mixes dry and wet, and takes the larger absolute
 * level of the channels; Sweep then moves the sweep position and recomputes the coefficients.
 * Those coefficients therefore apply from the next frame on, and the first frame of a stream is
 * filtered with b0 = 1 and the rest zero.
 */
#include "tests/render/WahReference.h"
#include <cmath>
#include <cstdint>

namespace {

const double kEps = static_cast<double>(1e-30f);
const double kSweepFloor = static_cast<double>(1e-6f);

double Db(int tenths) { return std::pow(10.0, tenths / 200.0); }
// Per-frame factor that brings a value down to 0.1 of itself after ms milliseconds: 200 ms at
// 44100 Hz is 8820 frames, so the factor is the 8820th root of 0.1.
double Decay(int ms, double rate) { return std::pow(0.1, 1.0 / (ms * rate / 1000.0)); }

struct Channel {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0, ap = 0, yp = 0, s = 0;
};

struct Model {
  // Derived values.
  double inc, theta, sens, attack, release, c, fL, qL, gL, fH, qH, gH, gO, wet, dry, rate, target;
  // Coefficients and sweep.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, p = 0;
  int mode;
  Channel ch[2];

  Model(const WahParams& q, double r) : rate(r), mode(q.mode) {
    const int64_t n = static_cast<int64_t>(r * 60 / q.tempo);
    inc = 1.0 / static_cast<double>(n);
    theta = Db(q.threshold);
    sens = (q.wah / 100.0) / theta;
    attack = 1 - Decay(q.attack, r);
    release = Decay(q.release, r);
    const double t = std::tan(1005.309648 / r);
    c = (t - 1) / (t + 1);
    fL = q.lowFreq;
    qL = q.lowQ / 10.0;
    gL = Db(q.lowGain);
    fH = q.highFreq;
    qH = q.highQ / 10.0;
    gH = Db(q.highGain);
    gO = Db(q.output) * 4.5;
    wet = q.mix * 0.01;
    dry = 1 - wet;
    target = q.wah / 100.0 + kEps;
    p = q.mode == 0 ? q.wah / 100.0 : q.mode == 1 ? q.wah / 200.0 : 0.0;
  }

  void Coefficients(double L) {
    const double S = (gL + (gH - gL) * L) * (gO * ((((1 - L) * (1 - L) + L * L) * 0.5 * 0.5) + 0.5));
    const double w0 = (fL + (fH - fL) * L) * 6.2831853 / rate;
    const double alpha = std::sin(w0) / ((qL + (qH - qL) * L) * 2);
    const double inv = 1 / (1 + alpha);
    b0 = (alpha * S) * inv;
    b1 = ((alpha * -(0.45 + 0.93)) * S) * inv;
    b2 = (((alpha * 0.45) * 0.93) * S) * inv;
    // The feedback terms are stored with their signs already turned, so Step adds them.
    a1 = 2 * std::cos(w0) * inv;
    a2 = -(1 - alpha) * inv;
  }

  double Step(Channel& k, double x, double* dryOut) {
    const double e = x + kEps;
    const double y = b0 * e + b1 * k.x1 + b2 * k.x2 + a1 * k.y1 + a2 * k.y2;
    k.x2 = k.x1;
    k.y2 = k.y1;
    k.x1 = e;
    k.y1 = y;
    // Uses the previous output still held in yp, so yp may be replaced only afterwards.
    k.ap = ((y - k.ap) * c + k.yp) + kEps;
    k.yp = y;
    const double h = (y - k.ap) * 0.5;
    k.s = (h - k.s) * 0.7 + k.s;
    *dryOut = e;
    return k.s;
  }

  void Sweep(double w) {
    double o;
    if (mode == 0) {
      p = (target - p) * 0.001 + p;
      o = p;
    } else if (mode == 1) {
      o = p < 0.5 ? 2 * p : 2 * (1 - p);
      p = p + inc;
      if (p >= 1.0) p = 0.0;
    } else {
      if (w - theta > 0) {
        p = (sens * (w - theta) - p) * attack + p;
        if (p > 1.0) p = 1.0;
      } else {
        p = release * p;
        if (p < kSweepFloor) p = 0.0;
      }
      o = p;
    }
    // Smooths o with 3o^2 - 2o^3, which keeps 0, 0.5 and 1 in place and flattens both ends.
    Coefficients((3 - (o + o)) * (o * o));
  }
};

double ToStream(double v, RefFormat f) {
  if (f == RefFormat::Float64) return v;
  const float rounded = static_cast<float>(v);
  if (f == RefFormat::Float32) return rounded;
  double scaled = static_cast<double>(rounded) * 32768.0;
  long s = static_cast<long>(scaled);   // toward zero
  // Full scale 1.0 scales to 32768, one above the 16-bit range, and becomes 32767; -1.0 fits as
  // -32768.
  if (s > 32767) s = 32767;
  if (s < -32768) s = -32768;
  return s / 32768.0;
}

}  // namespace

std::vector<double> ReferenceWah(const WahParams& q, int channels, double rate,
                                 const std::vector<double>& in, RefFormat format,
                                 const std::vector<int>* mixAt) {
  Model m(q, rate);
  std::vector<double> out(in.size());
  for (size_t f = 0; f + channels <= in.size(); f += channels) {
    if (mixAt) {
      m.wet = (*mixAt)[f / channels] * 0.01;
      m.dry = 1 - m.wet;
    }
    double w = 0;
    for (int c = 0; c < channels; ++c) {
      double e;
      const double s = m.Step(m.ch[c], in[f + c], &e);
      out[f + c] = ToStream(m.dry * e + m.wet * s, format);
      if (std::fabs(e) > w) w = std::fabs(e);
    }
    m.Sweep(w);
  }
  return out;
}
