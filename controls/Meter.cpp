// kv:Meter: the parent pushes levels, the meter repaints at once from its cached
// off-screen picture. Only channel A is drawn; channel B runs through the same
// ballistics so that its peak and maximum can be read back.
#include "controls/Meter.h"

#include <math.h>
#include <limits.h>

#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"
#include "controls/SkinMessageTable.h"

namespace {

struct MeterState {
  HDC offscreenDc;  // made at the first paint, kept until WM_DESTROY
  HBITMAP offscreenBitmap;
  HGDIOBJ offscreenOld;
  int levelA, levelB;
  int minimum, maximum;
  int peakA, peakB;
  int maximumA, maximumB;
  int holdA, holdB;
  int vertical, inverted, ballistics, centreMode, marker;
  int decay;
  const BYTE* unlit;
  const BYTE* lit;
};

enum { kHoldUpdates = 30, kPeakFall = 30, kBorder = 2, kCentreLine = 77 };

// Lit length of value v over an inner length of L pixels.
int ScaleLength(const MeterState* s, int v, int length) {
  const long long span = static_cast<long long>(s->maximum) - s->minimum;
  if (span == 0) return 0;  // a range the page never sets; lights nothing
  const long long product = (static_cast<long long>(v) - s->minimum) * length;
  const double n = floor(static_cast<double>(product) / static_cast<double>(span) + 0.5);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

// One update of one channel: the bar falls by the decay, the peak holds and then
// falls, and an input above either takes its place.
void UpdateChannel(int input, int decay, int* level, int* peak, int* maximum, int* hold) {
  *level -= decay;
  if (*hold > 0)
    --*hold;
  else
    *peak -= kPeakFall;
  if (input > *level) *level = input;
  if (input > *maximum) *maximum = input;
  if (*level > *peak) {
    *peak = *level;
    *hold = kHoldUpdates;
  }
}

void CopyLitRows(const MeterState* s, HDC dc, int w, int y, int height) {
  if (height > 0) BlendImageRect(dc, 0, y, w, height, 0, y, s->lit, kFadeNone, w);
}

void CopyLitColumns(const MeterState* s, HDC dc, int w, int h, int x, int width) {
  if (width > 0) BlendImageRect(dc, x, 0, width, h, x, 0, s->lit, kFadeNone, w);
}

void DrawVerticalBar(const MeterState* s, HDC dc, int w, int h) {
  const int length = h - 2 * kBorder;
  const int n = ScaleLength(s, s->levelA, length);
  int k = s->inverted ? n : length - n;
  if (k < 0) k = 0;
  if (!s->centreMode) {
    if (k < length) CopyLitRows(s, dc, w, k + kBorder, length - k);
  } else if (s->levelA < 0) {
    CopyLitRows(s, dc, w, kCentreLine, k - 75);  // from the centre line down to k + 1
  } else {
    CopyLitRows(s, dc, w, k + kBorder, length - k - 75);  // from k + 2 down to h - 78
  }
}

void DrawHorizontalBar(const MeterState* s, HDC dc, int w, int h) {
  const int length = w - 2 * kBorder;
  if (s->marker) {
    const int n = ScaleLength(s, s->levelA, length - 3);
    if (n >= length) return;
    int first = n + kBorder, last = n + kBorder + 2;
    if (first < 0) first = 0;
    if (last > w - 1) last = w - 1;
    CopyLitColumns(s, dc, w, h, first, last - first + 1);
    return;
  }
  int n = ScaleLength(s, s->levelA, length);
  if (n < 0) n = 0;
  if (n > length) n = length;
  CopyLitColumns(s, dc, w, h, 0, n + kBorder);
}

// Two rows of the lit image where the held peak stands.
void DrawPeakLine(const MeterState* s, HDC dc, int w, int h) {
  const int length = h - 2 * kBorder;
  const int m = ScaleLength(s, s->peakA, length);
  int row = s->inverted ? m : length - m;
  if (row < 0) row = 0;
  if (row < length) CopyLitRows(s, dc, w, row + kBorder, 2);
}

bool EnsureOffscreen(MeterState* s, HDC windowDc, int w, int h) {
  if (s->offscreenDc) return true;
  HDC dc = CreateCompatibleDC(windowDc);
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc, w, h);
  if (!dc || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return false;
  }
  s->offscreenDc = dc;
  s->offscreenBitmap = bitmap;
  s->offscreenOld = SelectObject(dc, bitmap);
  return true;
}

// The opaque unlit image replaces the whole previous picture, so no background is copied.
void PaintMeter(HWND meter) {
  MeterState* s = SkinState<MeterState>(meter);
  if (!s) return;
  RECT client;
  if (!GetClientRect(meter, &client) || client.right <= 0 || client.bottom <= 0) return;
  HDC windowDc = GetDC(meter);
  if (!windowDc) return;
  if (!EnsureOffscreen(s, windowDc, client.right, client.bottom)) {
    ReleaseDC(meter, windowDc);
    return;
  }
  // The picture keeps the size of the first paint.
  BITMAP info = {};
  GetObjectA(s->offscreenBitmap, sizeof info, &info);
  const int w = info.bmWidth, h = info.bmHeight;
  HDC dc = s->offscreenDc;
  if (s->unlit && s->lit) {
    BlendImage(dc, 0, 0, w, h, s->unlit, kFadeNone, 0, 0);
    if (s->vertical)
      DrawVerticalBar(s, dc, w, h);
    else
      DrawHorizontalBar(s, dc, w, h);
    if (s->ballistics) DrawPeakLine(s, dc, w, h);
  }
  BitBlt(windowDc, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  ReleaseDC(meter, windowDc);
}

LRESULT OnCreate(HWND meter, UINT, WPARAM, LPARAM) {
  MeterState* s = static_cast<MeterState*>(AllocSkinState(meter, sizeof(MeterState)));
  if (!s) return -1;
  const DWORD style = static_cast<DWORD>(GetWindowLongA(meter, GWL_STYLE));
  s->levelA = s->levelB = kMeterSilence;
  s->minimum = 0;
  s->maximum = 100;
  s->peakA = s->peakB = kMeterSilence;
  s->maximumA = s->maximumB = kMeterSilence;
  s->vertical = (style & MTRS_VERTICAL) ? 1 : 0;
  s->inverted = (style & MTRS_INVERTED) ? 1 : 0;
  s->ballistics = (style & MTRS_BALLISTICS) ? 1 : 0;
  s->centreMode = (style & MTRS_CENTRE) ? 1 : 0;
  s->marker = (style & MTRS_MARKER) ? 1 : 0;
  s->decay = kMeterDefaultDecay;
  return 0;
}

LRESULT OnDestroy(HWND meter, UINT, WPARAM, LPARAM) {
  if (MeterState* s = SkinState<MeterState>(meter)) {
    if (s->offscreenDc) {
      SelectObject(s->offscreenDc, s->offscreenOld);
      DeleteDC(s->offscreenDc);
    }
    if (s->offscreenBitmap) DeleteObject(s->offscreenBitmap);
  }
  FreeSkinState(meter);
  return 0;
}

LRESULT OnSetRange(HWND meter, UINT, WPARAM wParam, LPARAM lParam) {
  if (MeterState* s = SkinState<MeterState>(meter)) {
    s->minimum = static_cast<int>(wParam);
    s->maximum = static_cast<int>(lParam);
  }
  return 0;
}

LRESULT OnSetLevels(HWND meter, UINT, WPARAM wParam, LPARAM lParam) {
  MeterState* s = SkinState<MeterState>(meter);
  if (!s) return 0;
  const int inputA = static_cast<int>(wParam), inputB = static_cast<int>(lParam);
  if (s->ballistics) {
    UpdateChannel(inputA, s->decay, &s->levelA, &s->peakA, &s->maximumA, &s->holdA);
    UpdateChannel(inputB, s->decay, &s->levelB, &s->peakB, &s->maximumB, &s->holdB);
  } else {
    s->levelA = inputA;
    s->levelB = inputB;
  }
  PaintMeter(meter);
  return 0;
}

LRESULT OnGetPeaks(HWND meter, UINT, WPARAM wParam, LPARAM lParam) {
  const MeterState* s = SkinState<MeterState>(meter);
  if (!s) return 0;
  if (int* a = reinterpret_cast<int*>(wParam)) *a = s->peakA;
  if (int* b = reinterpret_cast<int*>(lParam)) *b = s->peakB;
  return 0;
}

LRESULT OnResetMax(HWND meter, UINT, WPARAM, LPARAM) {
  if (MeterState* s = SkinState<MeterState>(meter)) s->maximumA = s->maximumB = kMeterSilence;
  return 0;
}

LRESULT OnGetMax(HWND meter, UINT, WPARAM wParam, LPARAM lParam) {
  const MeterState* s = SkinState<MeterState>(meter);
  if (!s) return 0;
  if (int* a = reinterpret_cast<int*>(wParam)) *a = s->maximumA;
  if (int* b = reinterpret_cast<int*>(lParam)) *b = s->maximumB;
  return 0;
}

LRESULT OnSetImages(HWND meter, UINT, WPARAM wParam, LPARAM lParam) {
  if (MeterState* s = SkinState<MeterState>(meter)) {
    s->unlit = reinterpret_cast<const BYTE*>(wParam);
    s->lit = reinterpret_cast<const BYTE*>(lParam);
  }
  return 0;
}

LRESULT OnSetDecay(HWND meter, UINT, WPARAM wParam, LPARAM) {
  if (MeterState* s = SkinState<MeterState>(meter)) s->decay = static_cast<int>(wParam);
  return 0;
}

const SkinMessageEntry kMeterMessages[] = {
    {WM_CREATE, OnCreate},           {WM_DESTROY, OnDestroy},
    {MTRM_SETRANGE, OnSetRange},     {MTRM_SETLEVELS, OnSetLevels},
    {MTRM_GETPEAKS, OnGetPeaks},     {MTRM_RESETMAX, OnResetMax},
    {MTRM_GETMAX, OnGetMax},         {MTRM_SETIMAGES, OnSetImages},
    {MTRM_SETDECAY, OnSetDecay},
};

}  // namespace

LRESULT CALLBACK MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchSkinMessage(kMeterMessages, PaintMeter, window, message, wParam, lParam);
}
