// The fourteen parameters of the effect: one table drives clamping, the mapping
// between engineering integers and normalized automation values, the automation
// descriptors (kParamDescriptors) and the values a new filter starts with.
#pragma once
#include <cstdint>

#include "engine/ParamBlock.h"

// Parameter indexes: the automation index and the position in every ParamBlock.
enum ParamIndex {
  kParamMode = 0,
  kParamWah,
  kParamLowFreq,
  kParamLowQ,
  kParamLowGain,
  kParamHighFreq,
  kParamHighQ,
  kParamHighGain,
  kParamTempo,
  kParamAttack,
  kParamRelease,
  kParamThreshold,
  kParamOutput,
  kParamMix,
};

// Values of "Mode".
enum SweepMode {
  kModeManual = 0,
  kModeAutoWah = 1,
  kModeTriggered = 2,
};
enum { kModeCount = 3 };

// "Manual", "Auto Wah", "Triggered": the names of the SweepMode values.
extern const char* const kModeNames[kModeCount];

struct ParamInfo {
  const char* label;  // "Mode", "Wah", ... (the automation label and the preset key)
  int32_t minValue;   // engineering range, inclusive
  int32_t maxValue;
  double scale;          // engineering = floor(n * scale + offset + 0.5)
  double offset;         // normalized  = (engineering - offset) / scale
  int32_t neutralValue;  // engineering value of the neutral position
  float neutral;         // normalized neutral value, what the envelopes hold at first
  int32_t initialValue;  // the value a new filter applies (built-in preset 0)
  const char* unit;      // the unit a user reads: "Hz", "dB", "ms", "BPM", "%", "Q"; "" for Mode
  int32_t perUnit;       // engineering steps per unit: 10 for tenths (dB, Q), else 1
};

extern const ParamInfo kParams[kParamCount];

// True for 0..13.
inline bool IsParamIndex(int index) { return index >= 0 && index < kParamCount; }

// Clamps v into the parameter's range. An invalid index returns v unchanged.
int ClampParam(int index, int value);

// Engineering -> normalized: (clamped v - offset) / scale in double, rounded to float.
// An invalid index gives 0.0.
float ToNormalized(int index, int value);

// Normalized -> engineering: n * scale + offset + 0.5 in double, rounded to float,
// floored, clamped into the range (values of n outside 0..1 land on the range ends;
// a NaN lands on the minimum). An invalid index gives 0.
int ToEngineering(int index, float normalized);

// The block of values a new filter applies (the last column of the table).
void InitialParamBlock(ParamBlock* out);
