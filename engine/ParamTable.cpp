#include "engine/ParamTable.h"

#include <cmath>

namespace {

constexpr float Normalize(int32_t v, double scale, double offset) {
  return static_cast<float>((static_cast<double>(v) - offset) / scale);
}

constexpr ParamInfo MakeParam(const char* label, int32_t minValue, int32_t maxValue, double scale,
                              double offset, int32_t neutralValue, int32_t initialValue,
                              const char* unit, int32_t perUnit) {
  return ParamInfo{label,
                   minValue,
                   maxValue,
                   scale,
                   offset,
                   neutralValue,
                   Normalize(neutralValue, scale, offset),
                   initialValue,
                   unit,
                   perUnit};
}

}  // namespace

// label, min, max, scale, offset, neutral (engineering), value after creation, the unit a
// user reads and the engineering steps per unit
extern constexpr ParamInfo kParams[kParamCount] = {
    MakeParam("Mode", 0, 2, 2.0, 0.0, 1, 1, "", 1),
    MakeParam("Wah", 0, 100, 100.0, 0.0, 50, 50, "%", 1),
    MakeParam("LowFreq", 100, 4000, 3900.0, 100.0, 100, 784, "Hz", 1),
    MakeParam("LowQ", 10, 100, 90.0, 10.0, 40, 74, "Q", 10),
    MakeParam("LowGain", -120, 60, 180.0, -120.0, 0, -11, "dB", 10),
    MakeParam("HighFreq", 100, 4000, 3900.0, 100.0, 4000, 2020, "Hz", 1),
    MakeParam("HighQ", 10, 100, 90.0, 10.0, 40, 25, "Q", 10),
    MakeParam("HighGain", -120, 60, 180.0, -120.0, 0, -20, "dB", 10),
    MakeParam("Tempo", 1, 300, 299.0, 1.0, 120, 120, "BPM", 1),
    MakeParam("Attack", 10, 1000, 990.0, 10.0, 200, 200, "ms", 1),
    MakeParam("Release", 10, 2000, 1990.0, 10.0, 300, 300, "ms", 1),
    MakeParam("Threshold", -600, 0, 600.0, -600.0, -200, -200, "dB", 10),
    MakeParam("Output", 0, 360, 360.0, 0.0, 120, 120, "dB", 10),
    MakeParam("Mix", 0, 100, 100.0, 0.0, 100, 100, "%", 1),
};

// Indexed by SweepMode, so the order must follow its values.
const char* const kModeNames[kModeCount] = {"Manual", "Auto Wah", "Triggered"};

int ClampParam(int index, int value) {
  if (!IsParamIndex(index)) return value;
  const ParamInfo& p = kParams[index];
  if (value < p.minValue) return p.minValue;
  if (value > p.maxValue) return p.maxValue;
  return value;
}

float ToNormalized(int index, int value) {
  if (!IsParamIndex(index)) return 0.0f;
  const ParamInfo& p = kParams[index];
  return static_cast<float>((static_cast<double>(ClampParam(index, value)) - p.offset) / p.scale);
}

int ToEngineering(int index, float normalized) {
  if (!IsParamIndex(index)) return 0;
  const ParamInfo& p = kParams[index];
  const double raw = static_cast<double>(normalized) * p.scale + p.offset + 0.5;
  // Automation may hand in anything: settle NaN and values far out of range in double,
  // before the rounding to float and the integer conversion could overflow.
  if (!(raw >= p.minValue)) return p.minValue;
  // A normalized 1.0 gives max + 0.5, which must still pass through to the floor, hence the limit
  // of max + 1.
  if (raw >= p.maxValue + 1.0) return p.maxValue;
  // Here min <= x <= max + 1, well inside int: floor by truncation and one step down
  // for a negative fraction, the same integer as the library floor without its call
  // (the pull maps fourteen values every block).
  const double x = static_cast<double>(static_cast<float>(raw));
  // For "LowGain" at -11, raw is about -10.5: truncation gives -10, and the step down restores
  // -11.
  int v = static_cast<int>(x);
  if (v > x) --v;
  if (v < p.minValue) return p.minValue;
  // Rounding to float can lift a raw just under max + 1 up to max + 1, which this brings back.
  if (v > p.maxValue) return p.maxValue;
  return v;
}

void InitialParamBlock(ParamBlock* out) {
  if (out == nullptr) return;
  for (int i = 0; i < kParamCount; ++i) out->v[i] = kParams[i].initialValue;
}
