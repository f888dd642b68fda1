// A plain, independent model of the effect's signal path, written straight from the
// formulas with the C library's sin, cos, tan and pow (one frame at a time), against
// which the engine, the filter and the render tool are compared.
#pragma once
#include <vector>

namespace wah_ref {

// Parameter values in parameter index order.
enum Param {
  Mode,
  Wah,
  LowFreq,
  LowQ,
  LowGain,
  HighFreq,
  HighQ,
  HighGain,
  Tempo,
  Attack,
  Release,
  Threshold,
  Output,
  Mix,
  kParamCount
};

struct Values {
  int v[kParamCount];
  int& operator[](int i) { return v[i]; }
  int operator[](int i) const { return v[i]; }
};

// The "(Default)" values a new filter starts with.
Values Defaults();

// How the stream stores what the effect writes; 16-bit is given as s / 32768.
enum class Stream { Pcm16, Float32, Float64 };

// One written value as the stream stores it (rounded to float, and for 16 bits
// truncated toward zero and clamped).
double ToStream(double v, Stream format);

class ReferenceWah {
public:
  // rate: the stream's samples per second; channels: 1 or 2, interleaved.
  ReferenceWah(double rate, int channels);

  void Start(const int params[kParamCount]);   // a stream start with these live values
  void Retune(const int params[kParamCount]);  // new live values before the next block
  void Block(double* frames, int count);       // in place, one block

  // What the meters show after each block.
  double display = 0.0;  // last shaped position
  double peak[2] = {0.0, 0.0};

private:
  struct Channel {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, ap = 0, yp = 0, s = 0;
  };
  void Derive();
  double Filter(Channel& ch, double x, double* dry) const;
  void Coefficients(double L);

  double p_ = 0.0;  // sweep state
  double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
  double c_ = 0.0, increment_ = 0.0;
  double rate_;
  int channels_;
  int v_[kParamCount] = {};
  Channel ch_[2];
  double theta_ = 0, k_ = 0, attack_ = 0, release_ = 0;
  double fL_ = 0, qL_ = 0, gL_ = 0, fH_ = 0, qH_ = 0, gH_ = 0, gO_ = 0, wet_ = 0, dry_ = 0;
};

// Interleaved samples through the effect from a stream start, returned as the stream
// stores them. mixAt, when given, is the Mix value in force at each frame (automation),
// else the Mix of q throughout.
std::vector<double> Process(const Values& q, int channels, double rate,
                            const std::vector<double>& in, Stream format,
                            const std::vector<int>* mixAt = nullptr);

}  // namespace wah_ref
