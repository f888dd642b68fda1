// kv:Slider: relative dragging with the pointer hidden (re-centred at the screen edge so
// a drag can cover any distance), a time-accelerated wheel, keys, and a thumb drawn on
// the page background.
#include "controls/Slider.h"

#include <stdint.h>

#include "controls/GdiGuards.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"
#include "controls/SkinMessageTable.h"

namespace {

struct SliderState {
  int dragging;
  int moved;
  int accelerated;
  int vertical;
  int bitmapMode;
  int skipNextMove;
  short lastCoordinate;
  HCURSOR savedCursor;
  HBITMAP background;
  const BYTE* thumbImage;
  POINT pressPosition;
  int pressOnThumb;
  int bitmapId;
  int thumbPosition;  // horizontal: x of the left edge; vertical: y just below the bottom
  int value;
  int minimum, maximum;
  int span;
  int tickInterval;
  int tickOffset;
  int lastWheelTime;
  int pageStep;
  int groove;
  int thumbLength;
  int firstPaintPending;
  COLORREF fillColour;
  DWORD activeTint;
  DWORD idleTint;
};

// Fixed hit band of the thumb at a press; it does not follow the thumb length.
enum { kHitWidth = 26, kVerticalHitTop = 29, kVerticalHitBottom = 5 };
enum { kBitmapThumbLength = 11, kCrossStrip = 4, kTickOrigin = 12 };
enum { kWheelNotch = 120, kWheelSpeedSpan = 500 };

const COLORREF kGrooveColour = 0x202020;
const COLORREF kDisabledGrooveColour = 0xA0A0A0;
const COLORREF kMajorTickColour = 0x505050;
const COLORREF kMinorTickColour = 0x888888;

SliderClockFn g_wheelClock;

LONG WheelTime() { return g_wheelClock ? g_wheelClock() : GetMessageTime(); }

SIZE ClientSize(HWND window) {
  RECT r = {};
  GetClientRect(window, &r);
  return SIZE{r.right, r.bottom};
}

int TrackLength(HWND window, const SliderState* s) {
  const SIZE size = ClientSize(window);
  return s->vertical ? size.cy : size.cx;
}

// Rounded proportional position of a value on the track. Wide arithmetic so that a
// value stored far outside the range cannot overflow.
int PositionOf(const SliderState* s, int trackLength, int v) {
  if (s->span == 0) return 0;
  const int thumb = s->bitmapMode ? kBitmapThumbLength : s->thumbLength;
  const int64_t travel = trackLength - thumb;
  return static_cast<int>(((static_cast<int64_t>(v) - s->minimum) * travel + s->span / 2) /
                          s->span);
}

int Clamp(const SliderState* s, int64_t v) {
  if (v < s->minimum) return s->minimum;
  if (v > s->maximum) return s->maximum;
  return static_cast<int>(v);
}

void Notify(HWND window, UINT code, WPARAM wParam) {
  SendMessageA(GetParent(window), code, wParam, reinterpret_cast<LPARAM>(window));
}

// --- paint ---------------------------------------------------------------------------

void CopyBackground(HWND window, const SliderState* s, HDC dc, int x, int y, int w, int h) {
  if (!s->background || w <= 0 || h <= 0) return;
  MemoryDc source(dc, s->background);
  if (!source.get()) return;
  const RECT r = GetRectInParent(window);
  BitBlt(dc, x, y, w, h, source.get(), r.left + x, r.top + y, SRCCOPY);
}

void DrawBitmapBackground(const SliderState* s, HDC dc, int w, int h) {
  const ScopedBrush fill(CreateSolidBrush(s->fillColour));
  if (fill.get()) {
    RECT all = {0, 0, w, h};
    FillRect(dc, &all, fill.get());
  }
  const ScopedBitmap bitmap(LoadBitmapA(GetSkinInstance(), MAKEINTRESOURCEA(s->bitmapId)));
  if (!bitmap.get()) return;
  DrawKeyedBitmap(dc, 0, 0, bitmap.get(), 0, 0, w, h, s->fillColour);
}

void DrawGroove(HWND window, const SliderState* s, HDC dc, int w, int h, bool enabled) {
  const COLORREF colour = enabled ? kGrooveColour : kDisabledGrooveColour;
  if (s->vertical) {
    const int mid = (w - kCrossStrip) / 2;
    DrawLine(dc, mid, 4, mid, h - 4, colour);
    DrawLine(dc, mid + 1, 4, mid + 1, h - 4, colour);
  } else {
    const int mid = (h - kCrossStrip) / 2;
    DrawLine(dc, 4, mid - 2, w - 4, mid - 2, colour);
    DrawLine(dc, 4, mid - 1, w - 4, mid - 1, colour);
  }
  if (enabled) return;
  // The faded thumb must not show the groove through it.
  if (s->vertical)
    CopyBackground(window, s, dc, 0, s->thumbPosition - s->thumbLength, w, s->thumbLength - 3);
  else
    CopyBackground(window, s, dc, s->thumbPosition, 0, s->thumbLength - 3, h);
}

void DrawTick(const SliderState* s, HDC dc, int w, int h, int v) {
  const int trackLength = s->vertical ? h : w;
  const int at = kTickOrigin + PositionOf(s, trackLength, v);
  const bool major = v == s->minimum || v == 0 || v == s->maximum;
  const COLORREF colour = major ? kMajorTickColour : kMinorTickColour;
  if (s->vertical)
    DrawLine(dc, major ? w - 8 : w - 6, at, w - 2, at, colour);
  else
    DrawLine(dc, at, major ? h - 10 : h - 8, at, h - 4, colour);
}

// From the minimum by the interval (the offset widens the first gap); one closing tick
// at the maximum. A sequence that would not advance stops, so no setting can hang it.
void DrawTicks(const SliderState* s, HDC dc, int w, int h) {
  if (s->tickInterval <= 0) return;
  int64_t v = s->minimum;
  while (v <= s->maximum) {
    DrawTick(s, dc, w, h, static_cast<int>(v));
    int64_t next = v;
    if (v == s->minimum) next += s->tickOffset;
    next += s->tickInterval;
    if (next <= v) break;
    v = next;
  }
  DrawTick(s, dc, w, h, s->maximum);
}

void DrawThumb(HWND window, SliderState* s, HDC dc, int w, int h, bool enabled) {
  const int p = PositionOf(s, s->vertical ? h : w, s->value);
  if (s->thumbImage) {
    const int fade = enabled ? kFadeNone : kFadeDisabledThumb;
    const bool active = enabled && (s->dragging || GetFocus() == window);
    const DWORD tint = active ? s->activeTint : s->idleTint;
    if (!s->vertical)
      BlendImage(dc, p, 0, s->thumbLength, 16, s->thumbImage, fade, tint, 0);
    else if (s->groove)
      BlendImage(dc, 2, h - s->thumbLength - p, 16, s->thumbLength, s->thumbImage, fade, tint, 0);
    else
      BlendImage(dc, 0, h - s->thumbLength - p, 18, s->thumbLength, s->thumbImage, fade, tint, 0);
  }
  s->thumbPosition = s->vertical ? h - p : p;
}

void PaintSlider(HWND window, SliderState* s) {
  const SkinPaint paint(window, s->bitmapMode ? nullptr : s->background);
  if (!paint.ok()) return;
  const int w = paint.width(), h = paint.height();
  const bool enabled = IsWindowEnabled(window) != 0;
  if (s->bitmapMode) {
    DrawBitmapBackground(s, paint.dc(), w, h);
  } else if (s->groove) {
    DrawGroove(window, s, paint.dc(), w, h, enabled);
    DrawTicks(s, paint.dc(), w, h);
  }
  DrawThumb(window, s, paint.dc(), w, h, enabled);
}

// WM_PAINT: the first paint runs twice so that the second pass knows where the thumb is.
void PaintSliderMessage(HWND window, SliderState* s) {
  if (s->firstPaintPending) {
    s->firstPaintPending = 0;
    PaintSlider(window, s);
  }
  PaintSlider(window, s);
}

// --- creation and setters ------------------------------------------------------------

LRESULT OnCreate(HWND window, SliderState* s, UINT, WPARAM, LPARAM lParam) {
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  s->vertical = (style & SLDS_VERTICAL) ? 1 : 0;
  s->bitmapMode = (style & SLDS_BITMAP) ? 1 : 0;
  s->background = SkinCreateBackground(lParam);
  s->tickInterval = 20;
  s->groove = 1;
  s->thumbLength = 29;
  s->firstPaintPending = 1;
  {
    const WindowDc screen(nullptr);
    s->fillColour =
        (screen.get() && GetDeviceCaps(screen.get(), BITSPIXEL) > 8) ? 0x989898 : 0x808080;
  }
  s->activeTint = kDefaultTint;
  s->idleTint = 0;
  return 0;
}

LRESULT OnGetValue(HWND, SliderState* s, UINT, WPARAM, LPARAM) { return s->value; }

LRESULT OnSetValue(HWND window, SliderState* s, UINT, WPARAM wParam, LPARAM lParam) {
  const int value = static_cast<int>(wParam);
  if (value == s->value) return 0;
  s->value = value;
  InvalidateRect(window, nullptr, FALSE);
  if (lParam) PaintSlider(window, s);
  return 0;
}

// Page step when none was set: about fifteen pixels of track per step.
int DefaultPageStep(int span, int trackLength) {
  const int64_t divisor = trackLength - 4 <= 0 ? 1 : trackLength - 4;
  const int64_t step = static_cast<int64_t>(span) * 15 / divisor;
  if (step < 1) return 1;
  return step > INT32_MAX ? INT32_MAX : static_cast<int>(step);
}

LRESULT OnSetRange(HWND window, SliderState* s, UINT, WPARAM wParam, LPARAM lParam) {
  const int minimum = static_cast<int>(wParam), maximum = static_cast<int>(lParam);
  if (minimum == s->minimum && maximum == s->maximum) return 0;
  s->minimum = minimum;
  s->maximum = maximum;
  s->span = static_cast<int>(static_cast<int64_t>(maximum) - minimum);
  if (s->pageStep == 0) s->pageStep = DefaultPageStep(s->span, TrackLength(window, s));
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  return 0;
}

// Setters whose effect shows at the next paint: one field each.
int* FieldOf(SliderState* s, UINT message) {
  switch (message) {
    case SLDM_SETACCEL: return &s->accelerated;
    case SLDM_SETTICKS: return &s->tickInterval;
    case SLDM_SETPAGESTEP: return &s->pageStep;
    case SLDM_SETTICKOFFSET: return &s->tickOffset;
    case SLDM_SETBITMAP: return &s->bitmapId;
    case SLDM_SETGROOVE: return &s->groove;
    case SLDM_SETTHUMBLENGTH: return &s->thumbLength;
    default: return nullptr;
  }
}

LRESULT OnSetField(HWND, SliderState* s, UINT message, WPARAM wParam, LPARAM) {
  if (int* field = FieldOf(s, message)) *field = static_cast<int>(wParam);
  return 0;
}

LRESULT OnSetThumb(HWND, SliderState* s, UINT, WPARAM wParam, LPARAM) {
  s->thumbImage = reinterpret_cast<const BYTE*>(wParam);
  return 0;
}

LRESULT OnSetTint(HWND, SliderState* s, UINT message, WPARAM wParam, LPARAM) {
  if (message == SLDM_SETACTIVETINT)
    s->activeTint = static_cast<DWORD>(wParam);
  else
    s->idleTint = static_cast<DWORD>(wParam);
  return 0;
}

// --- mouse ---------------------------------------------------------------------------

short AxisCoordinate(const SliderState* s, LPARAM lParam) {
  return static_cast<short>(s->vertical ? HIWORD(lParam) : LOWORD(lParam));
}

bool HitsThumb(const SliderState* s, LPARAM lParam) {
  const int c = static_cast<WORD>(AxisCoordinate(s, lParam));
  if (s->vertical)
    return s->thumbPosition - kVerticalHitTop <= c && c < s->thumbPosition - kVerticalHitBottom;
  return s->thumbPosition <= c && c < s->thumbPosition + kHitWidth;
}

// A press starts a drag and changes nothing: there is no jump to the clicked place.
LRESULT OnLButtonDown(HWND window, SliderState* s, UINT, WPARAM, LPARAM lParam) {
  s->dragging = 1;
  s->lastCoordinate = AxisCoordinate(s, lParam);
  PaintSlider(window, s);
  SetCapture(window);
  SetSkinControlTracking(1);
  s->savedCursor = SetCursor(nullptr);
  s->moved = 0;
  s->pressOnThumb = 0;
  GetCursorPos(&s->pressPosition);
  SetFocus(window);
  s->pressOnThumb = HitsThumb(s, lParam) ? 1 : 0;
  return 0;
}

int Accelerate(int64_t d) {
  if (d == 0) return 0;
  const int64_t magnitude = d < 0 ? -d : d;
  const int64_t response = magnitude * magnitude / 2 + 1;
  const int64_t limited = response > INT32_MAX ? INT32_MAX : response;
  return static_cast<int>(d < 0 ? -limited : limited);
}

// The pointer at the screen's edge: move it to the centre of the slider's top-level
// window (it is hidden, so the jump is invisible) and skip the move this causes. Not the
// centre of the screen: under Wine, SetCursorPos ends the pointer grab, and a release
// over no window of ours would then never arrive. Only while this drag holds the
// capture, so a slider that lost the mouse never moves the pointer.
void RecentrePointer(HWND window, SliderState* s, const RECT& desktop) {
  if (GetCapture() != window) return;
  s->skipNextMove = 1;
  RECT target = desktop;
  HWND root = GetAncestor(window, GA_ROOT);
  RECT frame = {};
  if (root && GetWindowRect(root, &frame) && IntersectRect(&frame, &frame, &desktop))
    target = frame;
  SetCursorPos((target.left + target.right) / 2, (target.top + target.bottom) / 2);
}

LRESULT OnLButtonUp(HWND window, SliderState* s, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT OnMouseMove(HWND window, SliderState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!s->dragging) return DefWindowProcA(window, message, wParam, lParam);
  // The button is up although no release came (it went to another window, or was
  // lost): this move is the release.
  if (!(wParam & MK_LBUTTON)) return OnLButtonUp(window, s, WM_LBUTTONUP, wParam, lParam);
  POINT pointer = {};
  RECT desktop = {};
  GetCursorPos(&pointer);
  GetWindowRect(GetDesktopWindow(), &desktop);
  const bool inside = desktop.left < pointer.x && pointer.x < desktop.right - 1 &&
                      desktop.top < pointer.y && pointer.y < desktop.bottom - 1;
  if (!inside) {
    RecentrePointer(window, s, desktop);
    return 0;
  }
  const short coordinate = AxisCoordinate(s, lParam);
  int delta = coordinate - s->lastCoordinate;
  if (s->vertical) delta = -delta;  // moving up increases
  s->lastCoordinate = coordinate;
  s->moved = 1;
  if (s->skipNextMove) {
    s->skipNextMove = 0;
    return 0;
  }
  if (s->accelerated) delta = Accelerate(delta);
  s->value = Clamp(s, static_cast<int64_t>(s->value) + delta);
  PaintSlider(window, s);
  Notify(window, SLDN_CHANGED, static_cast<WPARAM>(s->value));
  return 0;
}

// After a drag the pointer shows up again over the thumb where it now is, or where the
// press was when the press missed the thumb.
void PlacePointerAfterDrag(HWND window, const SliderState* s) {
  RECT r = {};
  GetWindowRect(window, &r);
  if (!s->pressOnThumb)
    SetCursorPos(s->pressPosition.x, s->pressPosition.y);
  else if (s->vertical)
    SetCursorPos((r.left + r.right) / 2 - 2, r.top + s->thumbPosition - 16);
  else
    SetCursorPos(r.left + s->thumbPosition + 12, (r.top + r.bottom) / 2 - 2);
}

LRESULT OnLButtonUp(HWND window, SliderState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!s->dragging) return DefWindowProcA(window, message, wParam, lParam);
  ReleaseCapture();
  SetSkinControlTracking(0);
  s->dragging = 0;
  PaintSlider(window, s);
  if (s->moved) {
    PlacePointerAfterDrag(window, s);
    Notify(window, SLDN_RELEASED, 0);
  }
  SetCursor(s->savedCursor);
  return 0;
}

LRESULT OnLButtonDblClk(HWND window, SliderState*, UINT, WPARAM, LPARAM) {
  Notify(window, SLDN_DBLCLK, static_cast<WPARAM>(GetDlgCtrlID(window)));
  return 0;
}

// A wheel or key change: clamp, show, then report the change and the end of the gesture.
void ApplyStep(HWND window, SliderState* s, int64_t change) {
  s->value = Clamp(s, s->value + change);
  PaintSlider(window, s);
  Notify(window, SLDN_CHANGED, static_cast<WPARAM>(s->value));
  Notify(window, SLDN_RELEASED, 0);
}

// Quick notches move further: speed = 500 ms / time since the previous wheel message.
LRESULT OnMouseWheel(HWND window, SliderState* s, UINT, WPARAM wParam, LPARAM) {
  if (GetOpenInlineEditor()) return 0;
  const int delta = static_cast<short>(HIWORD(wParam));
  int notches = delta / kWheelNotch;
  if (notches == 0) notches = delta > 0 ? 1 : -1;
  const LONG now = WheelTime();
  int dt = static_cast<int>(now - s->lastWheelTime);
  s->lastWheelTime = static_cast<int>(now);
  if (dt < 1) dt = 1;
  int speed = kWheelSpeedSpan / dt;
  if (speed < 1) speed = 1;
  const int magnitude = notches < 0 ? -notches : notches;
  ApplyStep(window, s, static_cast<int64_t>(notches) * magnitude * speed);
  return 0;
}

// --- keys ----------------------------------------------------------------------------

enum KeyChange { kPageUp, kPageDown, kToMaximum, kToMinimum, kOneDown, kOneUp };

struct SliderKey {
  UINT key;
  KeyChange change;
  bool zeroIgnored;  // a change of 0 leaves the key to DefWindowProc
};

const SliderKey kSliderKeys[] = {
    {VK_PRIOR, kPageUp, true},   {VK_NEXT, kPageDown, true}, {VK_END, kToMaximum, true},
    {VK_HOME, kToMinimum, true}, {VK_LEFT, kOneDown, false}, {VK_DOWN, kOneDown, false},
    {VK_UP, kOneUp, false},      {VK_RIGHT, kOneUp, false},
};

int64_t KeyDelta(const SliderState* s, KeyChange change) {
  switch (change) {
    case kPageUp: return s->pageStep;
    case kPageDown: return -static_cast<int64_t>(s->pageStep);
    case kToMaximum: return static_cast<int64_t>(s->maximum) - s->value;
    case kToMinimum: return static_cast<int64_t>(s->minimum) - s->value;
    case kOneDown: return -1;
    case kOneUp: return 1;
  }
  return 0;
}

LRESULT OnKeyDown(HWND window, SliderState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  for (const SliderKey& k : kSliderKeys) {
    if (k.key != wParam) continue;
    const int64_t change = KeyDelta(s, k.change);
    if (change == 0 && k.zeroIgnored) break;
    ApplyStep(window, s, change);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// --- focus and dialog code -----------------------------------------------------------

LRESULT OnFocusChange(HWND window, SliderState* s, UINT, WPARAM, LPARAM) {
  PaintSlider(window, s);  // the thumb tint follows the focus
  return 0;
}

LRESULT OnGetDlgCode(HWND, SliderState*, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS; }

const SkinMessageEntry<SliderState> kSliderMessages[] = {
    {WM_CREATE, OnCreate},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_LBUTTONDBLCLK, OnLButtonDblClk},
    {WM_MOUSEWHEEL, OnMouseWheel},
    {WM_KEYDOWN, OnKeyDown},
    {WM_SETFOCUS, OnFocusChange},
    {WM_KILLFOCUS, OnFocusChange},
    {WM_GETDLGCODE, OnGetDlgCode},
    {SLDM_GETVALUE, OnGetValue},
    {SLDM_SETVALUE, OnSetValue},
    {SLDM_SETRANGE, OnSetRange},
    {SLDM_SETACCEL, OnSetField},
    {SLDM_SETTICKS, OnSetField},
    {SLDM_SETPAGESTEP, OnSetField},
    {SLDM_SETTICKOFFSET, OnSetField},
    {SLDM_SETBITMAP, OnSetField},
    {SLDM_SETTHUMB, OnSetThumb},
    {SLDM_SETGROOVE, OnSetField},
    {SLDM_SETTHUMBLENGTH, OnSetField},
    {SLDM_SETACTIVETINT, OnSetTint},
    {SLDM_SETIDLETINT, OnSetTint},
};

}  // namespace

void SetSliderWheelClock(SliderClockFn clock) { g_wheelClock = clock; }

LRESULT CALLBACK SliderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchSkinMessage(kSliderMessages, PaintSliderMessage, window, message, wParam, lParam);
}
