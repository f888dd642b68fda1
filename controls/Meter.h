// kv:Meter: a level shown as the lit part of a bar drawn from two raw images of the
// meter's size, with optional ballistics (falling bar, peak hold, running maximum) or,
// horizontally, a single marker.
#pragma once
#include <windows.h>

#include "controls/FormatPeakPair.h"  // until every caller of the readout includes it itself

// Messages to the meter (return 0).
enum : UINT {
  MTRM_SETRANGE = WM_USER + 1601,   // wParam minimum, lParam maximum (no repaint)
  MTRM_SETLEVELS = WM_USER + 1602,  // wParam input A, lParam input B; repaints at once
  MTRM_GETPEAKS = WM_USER + 1603,   // wParam, lParam: int* for peak A, B (null skipped)
  MTRM_RESETMAX = WM_USER + 1604,   // maxima back to silence
  MTRM_GETMAX = WM_USER + 1605,     // wParam, lParam: int* for maximum A, B (null skipped)
  MTRM_SETIMAGES = WM_USER + 1606,  // wParam unlit, lParam lit raw image (kept, not copied)
  MTRM_SETDECAY = WM_USER + 1607,   // wParam: fall of the level per update
};

enum : DWORD {
  MTRS_VERTICAL = 0x01,
  MTRS_INVERTED = 0x02,
  MTRS_BALLISTICS = 0x08,
  MTRS_CENTRE = 0x10,
  MTRS_MARKER = 0x40,
};

enum { kMeterSilence = -9999, kMeterDefaultDecay = 20 };
