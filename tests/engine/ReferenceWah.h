// A plain, independent model of the effect's signal path, written straight from the
// formulas with the C library's sin, cos, tan and pow, for comparing the engine's
// output sample by sample.
#pragma once

struct ReferenceWah {
  // rate: the format's samples per second (0 when the format says 0); formatSet false
  // models an engine with no format at all.
  ReferenceWah(double rate, bool formatSet, int channels);

  void Start(const int params[14]);      // a stream start with these live values
  void Retune(const int params[14]);     // new live values before the next block
  void Block(double* frames, int count); // in place, one block

  // Observable state after each block.
  double p = 0.0;        // sweep state
  double display = 0.0;  // last shaped position
  double level = 0.0;    // level of the last frame
  double peak[2] = {0.0, 0.0};
  int clip[2] = {0, 0};

  // Coefficients and the derived values, for spot checks.
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double c = 0.0;
  double increment = 0.0;

private:
  struct Channel {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, ap = 0, yp = 0, s = 0;
  };
  void Derive();
  double Filter(Channel& ch, double x, double* dry) const;
  void Coefficients(double L);

  double rate_;
  bool formatSet_;
  int channels_;
  int v_[14] = {};
  Channel ch_[2];
  double theta_ = 0, k_ = 0, attack_ = 0, release_ = 0;
  double fL_ = 0, qL_ = 0, gL_ = 0, fH_ = 0, qH_ = 0, gH_ = 0, gO_ = 0, wet_ = 0, dry_ = 0;
};
