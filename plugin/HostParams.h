// The plug-in's parameter list as hosts see it, made from the engine's parameter table:
// the fourteen engine parameters in the units a user reads (the engine's integer tenths
// of a dB or of Q become dB and Q: a host value of -3.5 dB is the engine's -35), then the
// host's bypass and three read-only meters.
#pragma once
#include <cstdint>

#include "engine/ParamTable.h"

enum HostParam : uint32_t {
  kHostBypass = kParamCount,  // the format's designated bypass: the engine's own bypass
  kHostSweep,                 // sweep position, 0..100 %, as the sweep meter shows it
  kHostInputLeft,             // input level in dB, as the editor's two input meters show it
  kHostInputRight,
  kHostParamCount
};

// The host value of an engineering value: value / perUnit.
float HostValue(int index, int engineering);

// The engineering value of a host value, as the engine's setters take it: rounded to the
// nearest step and clamped into the range; a NaN lands on the minimum and an infinity on
// the range end of its sign (as the automation's mapping settles them).
int EngineValue(int index, float host);

// Lowest meter reading in dB: silence shows as this.
constexpr float kMeterFloorDb = -120.0f;

// The input meters' dB from the engine's level (a linear magnitude): truncated to tenths
// in single precision as the editor's meters are, clamped to kMeterFloorDb..+40 dB.
float InputMeterDb(double level);
