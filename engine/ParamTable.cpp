/*
 * Converts parameter values between engineering integers and normalized floats, using one constant
 * table for ranges, scales and start values. The automation descriptors are built from the same
 * table at compile time, so a changed row reaches both. ToNormalized clamps before it divides,
 * while ToEngineering rounds to the nearest step and clamps last, so both stay within the row's
 * range for a valid index.
 */
#include "engine/ParamTable.h"

#include <cmath>

#include "engine/ParamDescriptor.h"

namespace {

// For "LowGain", neutral 0 gives (0 + 120) / 180, about 0.667.
constexpr float Normalize(INT32 v, double scale, double offset) {
  return static_cast<float>((static_cast<double>(v) - offset) / scale);
}

constexpr ParamInfo MakeParam(const char* label, INT32 minValue, INT32 maxValue, double scale,
                              double offset, INT32 neutralValue, INT32 initialValue) {
  return ParamInfo{label,
                   minValue,
                   maxValue,
                   scale,
                   offset,
                   neutralValue,
                   Normalize(neutralValue, scale, offset),
                   initialValue};
}

}  // namespace

// label, min, max, scale, offset, neutral (engineering), value after creation
extern constexpr ParamInfo kParams[kParamCount] = {
    MakeParam("Mode", 0, 2, 2.0, 0.0, 1, 1),
    MakeParam("Wah", 0, 100, 100.0, 0.0, 50, 50),
    MakeParam("LowFreq", 100, 4000, 3900.0, 100.0, 100, 784),
    MakeParam("LowQ", 10, 100, 90.0, 10.0, 40, 74),
    MakeParam("LowGain", -120, 60, 180.0, -120.0, 0, -11),
    MakeParam("HighFreq", 100, 4000, 3900.0, 100.0, 4000, 2020),
    MakeParam("HighQ", 10, 100, 90.0, 10.0, 40, 25),
    MakeParam("HighGain", -120, 60, 180.0, -120.0, 0, -20),
    MakeParam("Tempo", 1, 300, 299.0, 1.0, 120, 120),
    MakeParam("Attack", 10, 1000, 990.0, 10.0, 200, 200),
    MakeParam("Release", 10, 2000, 1990.0, 10.0, 300, 300),
    MakeParam("Threshold", -600, 0, 600.0, -600.0, -200, -200),
    MakeParam("Output", 0, 360, 360.0, 0.0, 120, 120),
    MakeParam("Mix", 0, 100, 100.0, 0.0, 100, 100),
};

// Indexed by SweepMode, so the order must follow its values.
const char* const kModeNames[kModeCount] = {"Manual", "Auto Wah", "Triggered"};

namespace {

constexpr ParamDescriptor MakeDescriptor(const ParamInfo& p) {
  ParamDescriptor d{};
  d.info.mpType = MPT_FLOAT;
  d.info.mopCaps = MP_CAPS_CURVE_JUMP;
  d.info.mpdMinValue = 0.0f;
  d.info.mpdMaxValue = 1.0f;
  d.info.mpdNeutralValue = p.neutral;
  // Stopping at 31 characters leaves the last element of szLabel zero from the initialisation
  // above, so even a longer label stays terminated.
  for (int i = 0; i < 31 && p.label[i] != '\0'; ++i)
    d.info.szLabel[i] = static_cast<WCHAR>(p.label[i]);
  // With the internal range equal to 0..1, envelope values are already the normalized numbers that
  // ToEngineering takes.
  d.internalMin = 0.0f;
  d.internalMax = 1.0f;
  d.enumText = nullptr;
  return d;
}

}  // namespace

// Entries must stay in index order; one left out would be zero-filled without a compile error.
extern constexpr ParamDescriptor kParamDescriptors[kParamCount] = {
    MakeDescriptor(kParams[0]),  MakeDescriptor(kParams[1]),  MakeDescriptor(kParams[2]),
    MakeDescriptor(kParams[3]),  MakeDescriptor(kParams[4]),  MakeDescriptor(kParams[5]),
    MakeDescriptor(kParams[6]),  MakeDescriptor(kParams[7]),  MakeDescriptor(kParams[8]),
    MakeDescriptor(kParams[9]),  MakeDescriptor(kParams[10]), MakeDescriptor(kParams[11]),
    MakeDescriptor(kParams[12]), MakeDescriptor(kParams[13]),
};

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
