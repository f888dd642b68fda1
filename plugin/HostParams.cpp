/*
 * Converts between the engine's integers and the host's floats by each parameter's perUnit, and
 * turns a linear level into a meter reading.
 */
#include "plugin/HostParams.h"

#include <cmath>

float HostValue(int index, int engineering) {
  if (!IsParamIndex(index)) return 0.0f;
  return static_cast<float>(static_cast<double>(ClampParam(index, engineering)) /
                            kParams[index].perUnit);
}

int EngineValue(int index, float host) {
  if (!IsParamIndex(index)) return 0;
  const ParamInfo& p = kParams[index];
  const double scaled = static_cast<double>(host) * p.perUnit;
  if (!(scaled >= p.minValue)) return p.minValue;  // NaN too
  // Settled before lround, whose result an infinite or huge value would overflow.
  if (scaled >= p.maxValue) return p.maxValue;
  return ClampParam(index, static_cast<int>(std::lround(scaled)));
}

float InputMeterDb(double level) {
  const float single = static_cast<float>(level);
  if (!(single > 0.0f)) return kMeterFloorDb;
  const float logarithm = static_cast<float>(std::log10(static_cast<double>(single)));
  // 200 times the logarithm is the level in tenths of a dB, and trunc cuts toward zero: 0.5 gives
  // -60.2, then -60, so -6.0 dB.
  const double tenths = std::trunc(200.0 * static_cast<double>(logarithm));
  const float db = static_cast<float>(tenths / 10.0);
  if (db < kMeterFloorDb) return kMeterFloorDb;
  return db > 40.0f ? 40.0f : db;
}
