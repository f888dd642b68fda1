// kv:Meter: the parent pushes levels, the meter repaints at once from its cached
// off-screen picture. Only channel A is drawn; channel B runs through the same
// ballistics so that its peak and maximum can be read back.
#include "controls/Meter.h"

#include <math.h>
#include <limits.h>
#include <string.h>

#include "controls/GdiGuards.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"
#include "controls/SkinMessageTable.h"

namespace {

struct MeterState {
  HDC offscreenDc;          // made at the first paint, kept until WM_DESTROY
  HBITMAP offscreenBitmap;  // a 32-bit top-down DIB section: its pixels are offscreenBits
  HGDIOBJ offscreenOld;
  BYTE* offscreenBits;
  BYTE* scratch;      // the next picture is composed here and compared with the last one
  int width, height;  // the picture's size, that of the first paint
  int windowCurrent;  // the window shows the picture; until then every paint copies it whole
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

// The picture is composed in memory with the arithmetic of BlendImageRect at fade 255
// (the images are opaque, so a pixel is the image's own; a translucent one would blend
// over what lies below it exactly as BlendImageRect blends it).
class Picture {
public:
  Picture(BYTE* pixels, int w, int h) : pixels_(pixels), w_(w), h_(h) {}

  // The w x h rectangle at (x, y) of the image (rows of w_ pixels) onto the same place.
  void Blend(const BYTE* image, int x, int y, int w, int h) {
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    if (x + w > w_) w = w_ - x;
    if (y + h > h_) h = h_ - y;
    if (w <= 0 || h <= 0) return;
    for (int r = y; r < y + h; ++r) {
      const size_t row = (static_cast<size_t>(r) * w_ + x) * 4;
      const BYTE* src = image + row;
      BYTE* d = pixels_ + row;
      for (int c = 0; c < w; ++c, src += 4, d += 4) {
        const int t = src[3];
        const int f = t ? t + 1 : 0;
        d[0] = static_cast<BYTE>(src[2] + (((d[0] - src[2]) * f) >> 8));
        d[1] = static_cast<BYTE>(src[1] + (((d[1] - src[1]) * f) >> 8));
        d[2] = static_cast<BYTE>(src[0] + (((d[2] - src[0]) * f) >> 8));
      }
    }
  }
  void LitRows(const BYTE* lit, int y, int height) {
    if (height > 0) Blend(lit, 0, y, w_, height);
  }
  void LitColumns(const BYTE* lit, int x, int width) {
    if (width > 0) Blend(lit, x, 0, width, h_);
  }

private:
  BYTE* pixels_;
  int w_, h_;
};

void DrawVerticalBar(const MeterState* s, Picture* p, int h) {
  const int length = h - 2 * kBorder;
  const int n = ScaleLength(s, s->levelA, length);
  int k = s->inverted ? n : length - n;
  if (k < 0) k = 0;
  if (!s->centreMode) {
    if (k < length) p->LitRows(s->lit, k + kBorder, length - k);
  } else if (s->levelA < 0) {
    p->LitRows(s->lit, kCentreLine, k - 75);  // from the centre line down to k + 1
  } else {
    p->LitRows(s->lit, k + kBorder, length - k - 75);  // from k + 2 down to h - 78
  }
}

void DrawHorizontalBar(const MeterState* s, Picture* p, int w) {
  const int length = w - 2 * kBorder;
  if (s->marker) {
    const int n = ScaleLength(s, s->levelA, length - 3);
    if (n >= length) return;
    int first = n + kBorder, last = n + kBorder + 2;
    if (first < 0) first = 0;
    if (last > w - 1) last = w - 1;
    p->LitColumns(s->lit, first, last - first + 1);
    return;
  }
  int n = ScaleLength(s, s->levelA, length);
  if (n < 0) n = 0;
  if (n > length) n = length;
  p->LitColumns(s->lit, 0, n + kBorder);
}

// Two rows of the lit image where the held peak stands.
void DrawPeakLine(const MeterState* s, Picture* p, int h) {
  const int length = h - 2 * kBorder;
  const int m = ScaleLength(s, s->peakA, length);
  int row = s->inverted ? m : length - m;
  if (row < 0) row = 0;
  if (row < length) p->LitRows(s->lit, row + kBorder, 2);
}

void FreeOffscreen(MeterState* s) {
  if (s->offscreenDc) {
    SelectObject(s->offscreenDc, s->offscreenOld);
    DeleteDC(s->offscreenDc);
  }
  if (s->offscreenBitmap) DeleteObject(s->offscreenBitmap);
  if (s->scratch) HeapFree(GetProcessHeap(), 0, s->scratch);
  s->offscreenDc = nullptr;
  s->offscreenBitmap = nullptr;
  s->offscreenOld = nullptr;
  s->offscreenBits = nullptr;
  s->scratch = nullptr;
}

bool EnsureOffscreen(MeterState* s, HWND meter) {
  if (s->offscreenDc) return true;
  RECT client;
  if (!GetClientRect(meter, &client) || client.right <= 0 || client.bottom <= 0) return false;
  const int w = client.right, h = client.bottom;
  void* bits = nullptr;
  {
    const WindowDc windowDc(meter);
    if (!windowDc.get()) return false;
    s->offscreenBitmap = CreateTopDownDib(windowDc.get(), w, h, &bits);
    s->offscreenDc = CreateCompatibleDC(windowDc.get());
  }
  s->scratch = static_cast<BYTE*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<size_t>(w) * h * 4));
  if (!s->offscreenBitmap || !bits || !s->offscreenDc || !s->scratch) {
    FreeOffscreen(s);
    return false;
  }
  s->offscreenOld = SelectObject(s->offscreenDc, s->offscreenBitmap);
  s->offscreenBits = static_cast<BYTE*>(bits);
  s->width = w;
  s->height = h;
  return true;
}

// Composes the picture of the current levels and returns the rectangle where it differs
// from the last one (empty when it is the same).
RECT ComposePicture(MeterState* s) {
  const int w = s->width, h = s->height;
  const size_t size = static_cast<size_t>(w) * h * 4;
  BYTE* next = s->scratch;
  memcpy(next, s->offscreenBits, size);
  if (s->unlit && s->lit) {
    Picture p(next, w, h);
    // The opaque unlit image replaces the whole previous picture: no background is copied.
    p.Blend(s->unlit, 0, 0, w, h);
    if (s->vertical)
      DrawVerticalBar(s, &p, h);
    else
      DrawHorizontalBar(s, &p, w);
    if (s->ballistics) DrawPeakLine(s, &p, h);
  }
  RECT changed = {w, h, 0, 0};
  const BYTE* last = s->offscreenBits;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int r = 0; r < h; ++r) {
    const BYTE* a = next + r * rowBytes;
    const BYTE* b = last + r * rowBytes;
    if (memcmp(a, b, rowBytes) == 0) continue;
    int first = 0, end = w;
    while (memcmp(a + first * 4, b + first * 4, 4) == 0) ++first;
    while (memcmp(a + (end - 1) * 4, b + (end - 1) * 4, 4) == 0) --end;
    if (first < changed.left) changed.left = first;
    if (end > changed.right) changed.right = end;
    if (r < changed.top) changed.top = r;
    changed.bottom = r + 1;
  }
  if (changed.left >= changed.right) SetRectEmpty(&changed);
  memcpy(s->offscreenBits, next, size);
  return changed;
}

// Brings the window up to date with the levels: only the part of the picture that
// changed is copied, and nothing at all (not even a DC) when nothing changed; whole
// means the window must get the whole picture (its paint message).
void ShowMeter(HWND meter, MeterState* s, bool whole) {
  if (!EnsureOffscreen(s, meter)) return;
  GdiFlush();  // the DIB section's pixels are touched directly
  RECT area = ComposePicture(s);
  if (whole || !s->windowCurrent) SetRect(&area, 0, 0, s->width, s->height);
  if (IsRectEmpty(&area)) return;
  const WindowDc windowDc(meter);
  if (!windowDc.get()) {
    s->windowCurrent = 0;
    return;
  }
  BitBlt(windowDc.get(), area.left, area.top, area.right - area.left, area.bottom - area.top,
         s->offscreenDc, area.left, area.top, SRCCOPY);
  s->windowCurrent = 1;
}

void PaintMeter(HWND meter, MeterState* s) { ShowMeter(meter, s, true); }

LRESULT OnCreate(HWND meter, MeterState* s, UINT, WPARAM, LPARAM) {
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

LRESULT OnDestroy(HWND, MeterState* s, UINT, WPARAM, LPARAM) {
  FreeOffscreen(s);
  return 0;
}

LRESULT OnSetRange(HWND, MeterState* s, UINT, WPARAM wParam, LPARAM lParam) {
  s->minimum = static_cast<int>(wParam);
  s->maximum = static_cast<int>(lParam);
  return 0;
}

LRESULT OnSetLevels(HWND meter, MeterState* s, UINT, WPARAM wParam, LPARAM lParam) {
  const int inputA = static_cast<int>(wParam), inputB = static_cast<int>(lParam);
  if (s->ballistics) {
    UpdateChannel(inputA, s->decay, &s->levelA, &s->peakA, &s->maximumA, &s->holdA);
    UpdateChannel(inputB, s->decay, &s->levelB, &s->peakB, &s->maximumB, &s->holdB);
  } else {
    s->levelA = inputA;
    s->levelB = inputB;
  }
  ShowMeter(meter, s, false);
  return 0;
}

// The two channels' values into the ints wParam and lParam point at (either may be null).
LRESULT ReadPair(int a, int b, WPARAM wParam, LPARAM lParam) {
  if (int* out = reinterpret_cast<int*>(wParam)) *out = a;
  if (int* out = reinterpret_cast<int*>(lParam)) *out = b;
  return 0;
}

LRESULT OnGetPeaks(HWND, MeterState* s, UINT, WPARAM wParam, LPARAM lParam) {
  return ReadPair(s->peakA, s->peakB, wParam, lParam);
}

LRESULT OnResetMax(HWND, MeterState* s, UINT, WPARAM, LPARAM) {
  s->maximumA = s->maximumB = kMeterSilence;
  return 0;
}

LRESULT OnGetMax(HWND, MeterState* s, UINT, WPARAM wParam, LPARAM lParam) {
  return ReadPair(s->maximumA, s->maximumB, wParam, lParam);
}

LRESULT OnSetImages(HWND, MeterState* s, UINT, WPARAM wParam, LPARAM lParam) {
  s->unlit = reinterpret_cast<const BYTE*>(wParam);
  s->lit = reinterpret_cast<const BYTE*>(lParam);
  return 0;
}

LRESULT OnSetDecay(HWND, MeterState* s, UINT, WPARAM wParam, LPARAM) {
  s->decay = static_cast<int>(wParam);
  return 0;
}

const SkinMessageEntry<MeterState> kMeterMessages[] = {
    {WM_CREATE, OnCreate},         {WM_DESTROY, OnDestroy},       {MTRM_SETRANGE, OnSetRange},
    {MTRM_SETLEVELS, OnSetLevels}, {MTRM_GETPEAKS, OnGetPeaks},   {MTRM_RESETMAX, OnResetMax},
    {MTRM_GETMAX, OnGetMax},       {MTRM_SETIMAGES, OnSetImages}, {MTRM_SETDECAY, OnSetDecay},
};

}  // namespace

LRESULT CALLBACK MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchSkinMessage(kMeterMessages, PaintMeter, window, message, wParam, lParam);
}
