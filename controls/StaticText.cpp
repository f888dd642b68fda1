// kv:StaticText: a label drawn on the page background, centred, that reports clicks.
#include <windows.h>

#include "controls/GdiGuards.h"
#include "controls/SkinControls.h"
#include "controls/SkinMessageTable.h"
#include "controls/StaticControls.h"

namespace {

struct StaticTextState {
  HBITMAP background;
  HFONT font;  // from WM_SETFONT; borrowed, never deleted
};

enum { kTextChars = 255 };

void PaintStaticText(HWND label, StaticTextState* s) {
  const SkinPaint paint(label, s->background);
  if (!paint.ok()) return;
  HDC dc = paint.dc();
  const int w = paint.width(), h = paint.height();
  const SelectedObject selected(
      dc, s->font ? static_cast<HGDIOBJ>(s->font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  char text[kTextChars + 1];
  GetWindowTextA(label, text, sizeof text);
  RECT r = {0, 0, w, h};
  // A text whose box overruns the label by one pixel is whole all the same: that column
  // is the blank after its last glyph (the peak readout's "-12.3 -45.6" in Arial 12 is
  // 53 pixels in 52). It gets that column instead of an ellipsis.
  RECT needed = r;
  DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_VCENTER | DT_CENTER);
  if (needed.right - needed.left == w + 1) r.right = w + 1;
  DrawTextA(dc, text, -1, &r, DT_END_ELLIPSIS | DT_VCENTER | DT_CENTER);
}

LRESULT OnCreate(HWND, StaticTextState* s, UINT, WPARAM, LPARAM lParam) {
  s->background = SkinCreateBackground(lParam);
  return 0;
}

LRESULT OnSetFont(HWND, StaticTextState* s, UINT, WPARAM wParam, LPARAM) {
  s->font = reinterpret_cast<HFONT>(wParam);
  return 0;
}

LRESULT OnSetText(HWND label, StaticTextState*, UINT message, WPARAM wParam, LPARAM lParam) {
  InvalidateRect(label, nullptr, FALSE);
  return DefWindowProcA(label, message, wParam, lParam);
}

LRESULT OnClick(HWND label, StaticTextState*, UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageA(GetParent(label), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(label)), 0),
               reinterpret_cast<LPARAM>(label));
  return DefWindowProcA(label, message, wParam, lParam);
}

const SkinMessageEntry<StaticTextState> kStaticTextMessages[] = {
    {WM_CREATE, OnCreate},     {WM_SETFONT, OnSetFont},     {WM_SETTEXT, OnSetText},
    {WM_LBUTTONDOWN, OnClick}, {WM_LBUTTONDBLCLK, OnClick},
};

}  // namespace

LRESULT CALLBACK StaticTextWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchSkinMessage(kStaticTextMessages, PaintStaticText, window, message, wParam, lParam);
}
