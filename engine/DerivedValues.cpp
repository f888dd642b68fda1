#include "engine/DerivedValues.h"

#include <cmath>

#include "engine/ParamTable.h"

namespace {

double PowDbTenths(int t) { return std::pow(10.0, t / 200.0); }

// 10^(t / 200) for every t the dB parameters can hold (LowGain, HighGain, Threshold,
// Output: -600..360), made with the very pow call it replaces. Automation moves the
// gains often, and each pow costs about as much as seven frames of the signal path.
class DbTable {
public:
  static constexpr int kMin = -600;
  static constexpr int kMax = 360;
  DbTable() {
    for (int t = kMin; t <= kMax; ++t) m_value[t - kMin] = PowDbTenths(t);
  }
  double operator[](int t) const { return m_value[t - kMin]; }

private:
  double m_value[kMax - kMin + 1];
};

const DbTable& Db() {
  static const DbTable table;  // built once, on first use, then only read
  return table;
}

// Per-sample factor that decays to a tenth in ms milliseconds at fs samples/s; 0.0
// without a format.
double DecayFactor(int ms, double fs) {
  if (fs <= 0.0) return 0.0;
  return std::pow(0.1, 1.0 / (ms * fs / 1000.0));
}

// The 320 Hz corner goes no higher than half the rate: below 640 Hz tan's argument
// would pass pi/2 and put c outside -1..1. At exactly half the rate the argument is
// still short of pi/2 (1005.309648 is a little under 320 pi) and c just under 1.
double AllpassCoefficient(double r) {
  constexpr double kLowestRate = 2.0 * 320.0;
  const double t = std::tan(1005.309648 / (r < kLowestRate ? kLowestRate : r));
  return (t - 1.0) / (t + 1.0);
}

double Decay(const DerivedMemo* memo, int ms, double fs) {
  const bool tabled = memo != nullptr && fs > 0.0 && fs == memo->decayRate &&
                      ms >= DerivedMemo::kDecayMin && ms <= DerivedMemo::kDecayMax;
  return tabled ? memo->decay[ms - DerivedMemo::kDecayMin] : DecayFactor(ms, fs);
}

double Allpass(DerivedMemo* memo, double r) {
  if (memo == nullptr) return AllpassCoefficient(r);
  if (!memo->allpassValid || memo->allpassRate != r) {
    memo->allpass = AllpassCoefficient(r);
    memo->allpassRate = r;
    memo->allpassValid = true;
  }
  return memo->allpass;
}

// The live block is clamped by every setter; clamping again here keeps the derived
// values finite even for a block that was never set (all zero after creation).
int Live(const ParamBlock& live, int index) { return ClampParam(index, live.v[index]); }

// Tenths of a dB to linear amplitude.
double DbTenths(int t) {
  if (t < DbTable::kMin || t > DbTable::kMax) return PowDbTenths(t);
  return Db()[t];
}

}  // namespace

double StreamRate(const StreamFormat* format) {
  // A format may say 0 Hz: compute as if it were the usual rate rather than divide
  // by zero into infinities.
  if (format == nullptr || format->samplesPerSec == 0) return kFallbackSampleRate;
  return static_cast<double>(format->samplesPerSec);
}

void ComputeDerivedValues(const ParamBlock& live, const StreamFormat* format, DerivedValues* d,
                          DerivedMemo* memo) {
  const double r = StreamRate(format);
  const double fs = format != nullptr ? r : 0.0;
  d->rate = r;
  // Samples per beat, truncated; at least one so that tiny rates keep a finite step.
  double perBeat = std::trunc(r * 60.0 / Live(live, kParamTempo));
  if (perBeat < 1.0) perBeat = 1.0;
  d->lfoIncrement = 1.0 / perBeat;
  d->thresholdLevel = DbTenths(Live(live, kParamThreshold));
  d->sensitivity = (Live(live, kParamWah) / 100.0) / d->thresholdLevel;
  d->attack = 1.0 - Decay(memo, Live(live, kParamAttack), fs);
  d->release = Decay(memo, Live(live, kParamRelease), fs);
  d->allpass = Allpass(memo, r);
  d->lowFreq = Live(live, kParamLowFreq);
  d->lowQ = Live(live, kParamLowQ) / 10.0;
  d->lowGain = DbTenths(Live(live, kParamLowGain));
  d->highFreq = Live(live, kParamHighFreq);
  d->highQ = Live(live, kParamHighQ) / 10.0;
  d->highGain = DbTenths(Live(live, kParamHighGain));
  d->outputGain = DbTenths(Live(live, kParamOutput)) * 4.5;
  d->wetGain = Live(live, kParamMix) * 0.01;
  d->dryGain = 1.0 - d->wetGain;
}

void PrepareDerivedMemo(const StreamFormat* format, DerivedMemo* memo) {
  const double fs = format != nullptr ? StreamRate(format) : 0.0;
  if (fs <= 0.0 || fs == memo->decayRate) return;
  for (int ms = DerivedMemo::kDecayMin; ms <= DerivedMemo::kDecayMax; ++ms)
    memo->decay[ms - DerivedMemo::kDecayMin] = DecayFactor(ms, fs);
  memo->decayRate = fs;
}
