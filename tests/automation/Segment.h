// Envelope segments as a host hands them in, built in one line.
#pragma once
#include <windows.h>
#include <medparam.h>

#include <cstring>

#include "StreamUnits.h"

constexpr REFERENCE_TIME kSecond = kUnitsPerSecond;

inline MP_ENVELOPE_SEGMENT Seg(REFERENCE_TIME start, REFERENCE_TIME end, float from, float to,
                               DWORD curve = MP_CURVE_LINEAR) {
  MP_ENVELOPE_SEGMENT s;
  std::memset(&s, 0, sizeof s);
  s.rtStart = start;
  s.rtEnd = end;
  s.valStart = from;
  s.valEnd = to;
  s.iCurve = static_cast<MP_CURVE_TYPE>(curve);
  return s;
}
