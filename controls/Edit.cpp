// kv:Edit: a number field that does not know its value. Drags, the wheel and the keys
// become steps the parent adds to the value; the parent answers with a new text.
#include "controls/Edit.h"

#include <windowsx.h>
#include <string.h>

#include "controls/GdiGuards.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"
#include "controls/SkinMessageTable.h"

namespace {

struct EditState {
  int dragging;  // 1 between a left-button press and its release
  int squared;   // drag steps are squared
  int invert;    // drag and wheel directions reversed
  short lastX, lastY;
  // Time of the previous notch in milliseconds, on the clock WheelTime reads.
  int lastWheelTime;
  int dragAxis;  // kAxisHorizontal or kAxisVertical; kept from one drag to the next
  HBITMAP background;
  // Only the pointer from EDTM_SETIMAGE is kept, so the sender has to keep the bytes alive as long
  // as the field may paint.
  const BYTE* image;
};

enum { kAxisHorizontal = 0, kAxisVertical = 1 };
enum { kCurrentTextChars = 127, kDrawnTextChars = 255 };

// A COLORREF is 0x00BBGGRR: this one is red 0x40, green 0x41, blue 0x45.
const COLORREF kTextColour = 0x454140;
const COLORREF kDisabledTextColour = 0x909090;
const COLORREF kReliefColour = 0xCBC7C5;

EditClockFn g_wheelClock;

LONG WheelTime() { return g_wheelClock ? g_wheelClock() : GetMessageTime(); }

// Keeps a step within a signed 16-bit word, the space it has in the message PostStep builds.
int LimitStep(int step) {
  if (step > 32767) return 32767;
  if (step < -32768) return -32768;
  return step;
}

int Magnitude(int v) { return v < 0 ? -v : v; }

// The low word of wParam carries the control's id and the high word the signed step, so the parent
// has to read it back as a short: -1 travels as 0xFFFF. The message is posted, so the parent acts
// on it after the current handler has returned.
void PostStep(HWND field, int step) {
  const int id = GetDlgCtrlID(field);
  PostMessageA(
      GetParent(field), EDTN_STEP,
      MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(static_cast<short>(LimitStep(step)))),
      reinterpret_cast<LPARAM>(field));
}

void RepaintNow(HWND field) {
  InvalidateRect(field, nullptr, FALSE);
  UpdateWindow(field);
}

// The common end of a drag, whether by button release, by a move without the button or by loss of
// focus. It undoes the capture and the tracking flag that OnLButtonDown set.
void EndDrag(HWND field, EditState* s) {
  ReleaseCapture();
  SetSkinControlTracking(0);
  s->dragging = 0;
  RepaintNow(field);
}

// The step of one drag movement on the active axis, switching axes when the movement
// runs clearly along the other one.
int DragStep(EditState* s, short x, short y) {
  // From (100,100) to (103,90), dx is 3 and dy is 10. On the horizontal axis 10 > 2 x 3 switches
  // to vertical and the step is 10, or 100 when squared. Moving to (103,94) instead gives dy 6,
  // which is not above 6, so the axis stays and the step is 3.
  const int dx = static_cast<short>(x - s->lastX);
  const int dy = static_cast<short>(s->lastY - y);  // moving up is positive
  int step;
  if (s->dragAxis == kAxisHorizontal) {
    if (Magnitude(dy) > 2 * Magnitude(dx)) {
      s->dragAxis = kAxisVertical;
      step = dy;
    } else {
      step = dx;
    }
  } else {
    if (Magnitude(dx) > 2 * Magnitude(dy)) {
      s->dragAxis = kAxisHorizontal;
      step = dx;
    } else {
      step = dy;
    }
  }
  if (s->invert) step = -step;
  // The next step is measured from this point, not from where the button went down.
  s->lastX = x;
  s->lastY = y;
  // Multiplying by the magnitude squares the step but keeps its sign, so -10 becomes -100. From
  // 182 pixels on, the square exceeds 32767 and is clipped.
  if (s->squared) step *= Magnitude(step);
  return LimitStep(step);
}

void PaintEdit(HWND field, EditState* s) {
  const SkinPaint paint(field, s->background);
  if (!paint.ok()) return;
  HDC dc = paint.dc();
  const int w = paint.width(), h = paint.height();
  const bool enabled = IsWindowEnabled(field) != FALSE;
  if (s->image) BlendImage(dc, 0, 0, w, h, s->image, enabled ? kFadeNone : kFadeDisabled, 0, 0);
  if (GetFocus() == field) {
    RECT frame = {2, 2, w - 2, h - 2};
    DrawRedFrame(dc, &frame);
  }
  RECT text = {3, 3, w - 3, h - 3};
  if ((text.bottom - text.top) % 2 != 0) text.top += 1;
  text.right -= 2;

  const ScopedFont font(CreateControlFont(dc));  // deleting the stock font is harmless
  const SelectedObject selected(dc, font.get());
  SetBkMode(dc, TRANSPARENT);
  char buffer[kDrawnTextChars + 1];
  GetWindowTextA(field, buffer, sizeof buffer);
  // Without DT_SINGLELINE the line starts at the rectangle's top.
  const UINT format = (GetWindowLongA(field, GWL_STYLE) & EDTS_RIGHTALIGN)
                          ? DT_END_ELLIPSIS | DT_VCENTER | DT_RIGHT
                          : DT_END_ELLIPSIS | DT_VCENTER;
  RECT relief = text;
  OffsetRect(&relief, 1, 1);
  SetTextColor(dc, kReliefColour);
  DrawTextA(dc, buffer, -1, &relief, format);
  SetTextColor(dc, enabled ? kTextColour : kDisabledTextColour);
  DrawTextA(dc, buffer, -1, &text, format);
}

LRESULT OnCreate(HWND field, EditState* s, UINT, WPARAM, LPARAM lParam) {
  s->squared = (GetWindowLongA(field, GWL_STYLE) & EDTS_LINEAR) ? 0 : 1;
  s->background = SkinCreateBackground(lParam);
  return 0;
}

LRESULT OnSetSquared(HWND, EditState* s, UINT, WPARAM wParam, LPARAM) {
  s->squared = wParam ? 1 : 0;
  return 0;
}

LRESULT OnSetOptions(HWND, EditState* s, UINT, WPARAM wParam, LPARAM) {
  s->invert = (wParam & EDTO_INVERT) ? 1 : 0;
  return 0;
}

LRESULT OnSetImage(HWND, EditState* s, UINT, WPARAM wParam, LPARAM) {
  s->image = reinterpret_cast<const BYTE*>(wParam);
  return 0;
}

// The parent rewrites the text after every step; an unchanged text costs no repaint.
LRESULT OnSetText(HWND field, EditState*, UINT message, WPARAM wParam, LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  char current[kCurrentTextChars + 1];
  GetWindowTextA(field, current, sizeof current);
  if (text && strcmp(text, current) == 0) return 0;
  InvalidateRect(field, nullptr, FALSE);
  return DefWindowProcA(field, message, wParam, lParam);
}

LRESULT OnGetDlgCode(HWND, EditState*, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS; }

LRESULT OnSetFocus(HWND field, EditState*, UINT, WPARAM, LPARAM) {
  RepaintNow(field);
  return 0;
}

LRESULT OnKillFocus(HWND field, EditState* s, UINT, WPARAM, LPARAM) {
  PostStep(field, 0);
  if (!s->dragging) RepaintNow(field);
  if (s->dragging) EndDrag(field, s);
  return 0;
}

LRESULT OnLButtonDown(HWND field, EditState* s, UINT, WPARAM, LPARAM lParam) {
  s->lastX = static_cast<short>(GET_X_LPARAM(lParam));
  s->lastY = static_cast<short>(GET_Y_LPARAM(lParam));
  s->dragging = 1;
  SetCapture(field);
  SetSkinControlTracking(1);
  SetFocus(field);
  RepaintNow(field);
  return 0;
}

LRESULT OnMouseMove(HWND field, EditState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!s->dragging) return DefWindowProcA(field, message, wParam, lParam);
  // The button is up although no release came: this move is the release.
  if (!(wParam & MK_LBUTTON)) {
    EndDrag(field, s);
    return 0;
  }
  PostStep(field, DragStep(s, static_cast<short>(GET_X_LPARAM(lParam)),
                           static_cast<short>(GET_Y_LPARAM(lParam))));
  return 0;
}

LRESULT OnLButtonUp(HWND field, EditState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!s->dragging) return DefWindowProcA(field, message, wParam, lParam);
  EndDrag(field, s);
  return 0;
}

LRESULT OnRButtonDown(HWND field, EditState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (s->dragging) return 0;  // no context menu in the middle of a drag
  return DefWindowProcA(field, message, wParam, lParam);
}

LRESULT OnLButtonDblClk(HWND field, EditState*, UINT, WPARAM, LPARAM) {
  OpenInlineEditor(field);
  return 0;
}

// Quick turns of the wheel step faster: the speed is 500 ms over the time since the
// previous notch.
LRESULT OnMouseWheel(HWND field, EditState* s, UINT, WPARAM wParam, LPARAM) {
  if (GetOpenInlineEditor()) return 0;
  int delta = static_cast<short>(HIWORD(wParam));
  if (s->invert) delta = -delta;
  int notches = delta / 120;
  if (notches == 0) notches = delta > 0 ? 1 : -1;
  const LONG now = WheelTime();
  // Unsigned difference: message times wrap after 49.7 days.
  LONG elapsed = static_cast<LONG>(static_cast<DWORD>(now) - static_cast<DWORD>(s->lastWheelTime));
  if (elapsed < 1) elapsed = 1;
  s->lastWheelTime = now;
  int speed = static_cast<int>(500 / elapsed);
  if (speed < 1) speed = 1;
  PostStep(field, LimitStep(notches * Magnitude(notches) * speed));
  return 0;
}

struct KeyStep {
  WPARAM key;
  int step;
  bool thenDefault;  // go on to DefWindowProc after posting
};

// Home and End travel as step values of their own in the same message. The invert option does not
// reach these keys; it acts on drags and the wheel only.
const KeyStep kKeySteps[] = {
    {VK_PRIOR, +kEditStepPage, true},
    {VK_NEXT, -kEditStepPage, true},
    {VK_HOME, kEditStepHome, true},
    {VK_END, kEditStepEnd, true},
    {VK_LEFT, -1, false},
    {VK_DOWN, -1, false},
    {VK_UP, +1, false},
    {VK_RIGHT, +1, false},
};

LRESULT OnKeyDown(HWND field, EditState*, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam == VK_SPACE) {
    OpenInlineEditor(field);
    return 0;
  }
  for (const KeyStep& k : kKeySteps) {
    if (k.key != wParam) continue;
    PostStep(field, k.step);
    if (!k.thenDefault) return 0;
    break;
  }
  return DefWindowProcA(field, message, wParam, lParam);
}

const SkinMessageEntry<EditState> kEditMessages[] = {
    {WM_CREATE, OnCreate},
    {EDTM_SETSQUARED, OnSetSquared},
    {EDTM_SETOPTIONS, OnSetOptions},
    {EDTM_SETIMAGE, OnSetImage},
    {WM_SETTEXT, OnSetText},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_RBUTTONDOWN, OnRButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDblClk},
    {WM_MOUSEWHEEL, OnMouseWheel},
    {WM_KEYDOWN, OnKeyDown},
};

}  // namespace

// Replaces the clock for all fields at once; null goes back to the message time.
void SetEditWheelClock(EditClockFn clock) { g_wheelClock = clock; }

LRESULT CALLBACK EditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchSkinMessage(kEditMessages, PaintEdit, window, message, wParam, lParam);
}
