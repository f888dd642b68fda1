// kv:PushButton: momentary; it reports press, release and the pointer leaving and coming
// back during a press, and never changes its lit state by itself.
#include "controls/PushButton.h"

#include <string.h>

#include "controls/GdiGuards.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"
#include "controls/SkinMessageTable.h"
#include "resources/ResourceIds.h"

namespace {

// Runs a momentary button whose state lives in one PushButtonState per window. The window
// procedure sends messages through kPushButtonMessages to the handlers, which change that state
// and then paint at once or mark the window for a later paint. OnLButtonDown starts a press and
// OnLButtonUp ends it; the Space key and BTNM_RELEASE go through the same two handlers by sending
// mouse messages. OnMouseMove keeps the inside flag current during a mouse press, and that flag
// decides whether the release reports a click. PaintButton draws from the state alone, so a
// handler has to store its changes before calling it.
enum PressState { kIdle = 0, kMousePress = 1, kSpacePress = 2 };

// Arrives zero-filled, so a new button is idle, unlit and without icon, caption or faces; OnCreate
// sets just the fields whose default is not zero.
struct PushButtonState {
  int pressState;
  int inside;       // a release now would count as a click
  int pressedLook;  // pressed face, content shifted by one pixel
  int lit;
  int dblClickNotify;
  int dropDown;
  int cycle;
  int outerTintArea;
  COLORREF iconKey;
  COLORREF textColour;
  // The low three bytes multiply red, green and blue and the top byte divides them; a zero top
  // byte turns the tint off.
  DWORD tint;
  int iconId;
  char* caption;  // own copy, null when none
  // Taken from the creation parameter and not deleted here, so the bitmap has to outlive the
  // button.
  HBITMAP background;
  // Both faces are borrowed pointers, neither copied nor freed here, so the pixels must stay valid
  // while the button can paint.
  const BYTE* normalImage;
  const BYTE* pressedImage;
  // Added to the edges of the focus frame: positive left and top values shrink it, but right and
  // bottom need negative values to shrink it.
  RECT focusInsets;
};

// Longest caption the button keeps; longer texts are cut.
enum { kCaptionChars = 255 };

const COLORREF kDefaultTextColour = 0x404040;
const COLORREF kDisabledTextColour = 0x808080;
const COLORREF kArrowColour = 0x404040;
const COLORREF kDefaultIconKey = 0xFF00FF;
const COLORREF kGlyphKey = 0xFF00FF;
enum { kGlyphWidth = 7, kGlyphHeight = 11 };

// SendMessage returns after the parent has handled the code, so the parent may call back into the
// button meanwhile. Callers therefore settle their state and paint first, and do not read the
// state afterwards.
void NotifyCommand(HWND window, WORD code) {
  const WORD id = static_cast<WORD>(GetDlgCtrlID(window));
  SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(id, code),
               reinterpret_cast<LPARAM>(window));
}

// --- caption -------------------------------------------------------------------------

void FreeCaption(PushButtonState* s) {
  if (s->caption) HeapFree(GetProcessHeap(), 0, s->caption);
  // Clearing the pointer makes a second call harmless and leaves a valid "no caption" state if the
  // following copy fails.
  s->caption = nullptr;
}

// A bounded copy; null for a null text, an empty copy for an empty one.
char* CopyCaption(const char* text) {
  if (!text) return nullptr;
  // strnlen stops at the limit, so a text of 300 characters is stored as 255 plus the terminator
  // in a block of 256 bytes.
  const size_t length = strnlen(text, kCaptionChars);
  char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length + 1));
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

bool SameCaption(const char* caption, const char* text) {
  // A text over the limit never counts as the same, because the stored copy was cut. The length
  // test also runs before strcmp, which thus sees just terminated texts of at most 255 characters.
  // Two nulls count as different.
  return caption && text && strnlen(text, kCaptionChars + 1) <= kCaptionChars &&
         strcmp(caption, text) == 0;
}

// --- paint ---------------------------------------------------------------------------

void DrawFace(const PushButtonState* s, HDC dc, int w, int h, bool enabled) {
  // Without a pressed image the normal face serves for both looks; without that one too, a plain
  // rectangle is drawn.
  const BYTE* face = (s->pressedLook && s->pressedImage) ? s->pressedImage : s->normalImage;
  if (!face) {
    Rectangle(dc, 0, 0, w, h);
    return;
  }
  const int fade = enabled ? kFadeNone : kFadeDisabled;
  const DWORD tint = s->lit ? s->tint : 0;
  const int area = (s->lit && s->outerTintArea) ? 2 : 1;
  BlendImage(dc, 0, 0, w, h, face, fade, tint, area);
}

// The icon sits on the content's right edge when narrower than it, vertically centred.
void DrawIconBitmap(const PushButtonState* s, HDC dc, const RECT& content) {
  if (!s->iconId) return;
  ScopedBitmap icon(LoadBitmapA(GetSkinInstance(), MAKEINTRESOURCEA(s->iconId)));
  if (!icon.get()) return;
  BITMAP info = {};
  GetObjectA(icon.get(), sizeof(info), &info);
  const int bw = info.bmWidth, bh = info.bmHeight;
  const int cw = content.right - content.left, ch = content.bottom - content.top;
  const int drawnWidth = bw < cw ? bw : cw;
  const int drawnHeight = bh < ch ? bh : ch;
  // The two halves add up to cw - bw even when it is odd. With cw = 80 and bw = 16, x is 2 + 32 +
  // 32 = 66, and the icon ends at 82, the content's right edge.
  int x = bw < cw ? 2 + (cw - bw) / 2 + (cw - bw + 1) / 2 : 2 + (cw - bw + 1) / 2;
  int y = bh < ch ? 2 + (ch - bh) / 2 : 2;
  // Only the size of content is used above, so the shift PaintButton gave it has to be repeated
  // here.
  if (s->pressedLook) {
    ++x;
    ++y;
  }
  DrawKeyedBitmap(dc, x, y, icon.get(), 0, 0, drawnWidth, drawnHeight, s->iconKey);
}

// Moves the content's top to the caption's line, as the arrow and glyph expect.
void DrawCaption(const PushButtonState* s, HDC dc, RECT* content, COLORREF colour) {
  if (!s->caption) return;
  ScopedFont font(CreateControlFont(dc));
  SelectedObject selected(dc, font.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  const bool oddHeight = ((content->bottom - content->top) & 1) != 0;
  // With a button 20 pixels high the content is 16 high and its top moves by 1; at 21 it is 17
  // high and the top moves by 2.
  content->top += oddHeight ? 2 : 1;
  UINT format = DT_END_ELLIPSIS | DT_VCENTER;
  if (s->dropDown || s->cycle)
    content->left += 3;
  else
    format |= DT_CENTER;
  DrawTextA(dc, s->caption, -1, content, format);
}

// A downward triangle 7 pixels wide and 4 high, its tip at (right - 7, top + 8).
void DrawDropDownArrow(HDC dc, const RECT& content) {
  for (int i = 0; i < 4; ++i) {
    // LineTo leaves out its end point, so i = 0 draws one pixel at right - 7 on row top + 8, and i
    // = 3 draws seven, from right - 10 to right - 4, on row top + 5.
    const int y = content.top + 8 - i;
    DrawLine(dc, content.right - 7 - i, y, content.right - 6 + i, y, kArrowColour);
  }
}

void DrawCycleGlyph(HDC dc, const RECT& content) {
  ScopedBitmap glyph(LoadBitmapA(GetSkinInstance(), MAKEINTRESOURCEA(IDB_CYCLE_GLYPH)));
  if (!glyph.get()) return;
  DrawKeyedBitmap(dc, content.right - 10, content.top + 1, glyph.get(), 0, 0, kGlyphWidth,
                  kGlyphHeight, kGlyphKey);
}

// The rectangle is passed by value, so the changes stay local. A frame from 2 to 78 with insets of
// 4 left and -4 right becomes 3 to 77, then 7 to 73.
void DrawFocusFrame(const PushButtonState* s, HDC dc, RECT frame) {
  InflateRect(&frame, -1, -1);
  frame.left += s->focusInsets.left;
  frame.top += s->focusInsets.top;
  frame.right += s->focusInsets.right;
  frame.bottom += s->focusInsets.bottom;
  DrawGreyFrame(dc, &frame);
}

void PaintButton(HWND window, PushButtonState* s) {
  const SkinPaint paint(window, s->background);
  if (!paint.ok()) return;
  HDC dc = paint.dc();
  const int w = paint.width(), h = paint.height();
  const bool enabled = IsWindowEnabled(window) != 0;
  DrawFace(s, dc, w, h, enabled);
  RECT content = {2, 2, w - 2, h - 2};
  if (s->pressedLook) OffsetRect(&content, 1, 1);
  const RECT focus = content;
  DrawIconBitmap(s, dc, content);
  DrawCaption(s, dc, &content, enabled ? s->textColour : kDisabledTextColour);
  if (s->dropDown) DrawDropDownArrow(dc, content);
  if (s->cycle) DrawCycleGlyph(dc, content);
  if (GetFocus() == window) DrawFocusFrame(s, dc, focus);
}

void Invalidate(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// The setters' lParam: nonzero paints at once, else at the next paint message.
void Redraw(HWND window, PushButtonState* s, LPARAM now) {
  Invalidate(window);
  if (now) PaintButton(window, s);
}

// --- lifecycle and text --------------------------------------------------------------

LRESULT OnCreate(HWND window, PushButtonState* s, UINT, WPARAM, LPARAM lParam) {
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  s->dropDown = (style & BTNS_DROPDOWN) ? 1 : 0;
  s->cycle = (style & BTNS_CYCLE) ? 1 : 0;
  s->iconKey = kDefaultIconKey;
  s->textColour = kDefaultTextColour;
  s->tint = kDefaultTint;
  s->background = SkinCreateBackground(lParam);
  return 0;
}

LRESULT OnDestroy(HWND, PushButtonState* s, UINT, WPARAM, LPARAM) {
  FreeCaption(s);
  return 0;
}

// The same caption again changes nothing and paints nothing.
LRESULT OnSetText(HWND window, PushButtonState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  if (SameCaption(s->caption, text)) return 0;
  FreeCaption(s);
  s->caption = CopyCaption(text);
  Redraw(window, s, 1);
  return DefWindowProcA(window, message, wParam, lParam);
}

// --- mouse and keys ------------------------------------------------------------------

LRESULT OnLButtonDown(HWND window, PushButtonState* s, UINT message, WPARAM, LPARAM) {
  s->pressedLook = 1;
  PaintButton(window, s);
  if (s->pressState == kIdle) s->pressState = kMousePress;  // Space has set its own state
  s->inside = 1;
  SetCapture(window);
  SetSkinControlTracking(1);
  SetFocus(window);
  const bool dblClk = message == WM_LBUTTONDBLCLK && s->dblClickNotify;
  NotifyCommand(window, dblClk ? BTNC_DBLCLK : BTNC_PRESSED);
  return 0;
}

// Positions left of or above the button arrive as large unsigned numbers: outside.
LRESULT OnMouseMove(HWND window, PushButtonState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (s->pressState != kMousePress) return DefWindowProcA(window, message, wParam, lParam);
  RECT client = {};
  GetClientRect(window, &client);
  const int over = LOWORD(lParam) < client.right && HIWORD(lParam) < client.bottom;
  if (over != s->inside) {
    s->inside = over;
    s->pressedLook = over;
    PaintButton(window, s);
    NotifyCommand(window, over ? BTNC_REENTER : BTNC_LEAVE);
  }
  // The button is up although no release came: this move, where the pointer now is, is
  // the release.
  if (!(wParam & MK_LBUTTON)) SendMessageA(window, WM_LBUTTONUP, 0, lParam);
  return 0;
}

LRESULT OnLButtonUp(HWND window, PushButtonState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (s->pressState != kIdle) {
    s->pressState = kIdle;
    ReleaseCapture();
    SetSkinControlTracking(0);
    s->pressedLook = 0;
    PaintButton(window, s);
    if (s->inside) NotifyCommand(window, BTNC_CLICKED);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT OnRButtonDown(HWND window, PushButtonState*, UINT, WPARAM, LPARAM lParam) {
  return SendMessageA(GetParent(window), BTNN_RCLICK, static_cast<WPARAM>(GetDlgCtrlID(window)),
                      lParam);
}

// Space is a press like the mouse's (every auto-repeat presses again).
LRESULT OnKeyDown(HWND window, PushButtonState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam == VK_SPACE) {
    s->pressState = kSpacePress;
    SendMessageA(window, WM_LBUTTONDOWN, 0, 0);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Releasing Space clicks; releasing any other key ends a press without a click.
LRESULT OnKeyUp(HWND window, PushButtonState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam != VK_SPACE) s->inside = 0;
  SendMessageA(window, WM_LBUTTONUP, 0, 0);
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT OnFocusChange(HWND window, PushButtonState* s, UINT, WPARAM, LPARAM) {
  PaintButton(window, s);
  return 0;
}

LRESULT OnGetDlgCode(HWND, PushButtonState*, UINT, WPARAM, LPARAM) {
  return DLGC_WANTARROWS | DLGC_UNDEFPUSHBUTTON;
}

// --- button messages -----------------------------------------------------------------

LRESULT OnSetCheck(HWND window, PushButtonState* s, UINT, WPARAM wParam, LPARAM lParam) {
  const int lit = static_cast<int>(wParam);
  if (lit == s->lit && !lParam) return 0;
  s->lit = lit;
  Redraw(window, s, lParam);
  return 0;
}

LRESULT OnGetCheck(HWND, PushButtonState* s, UINT, WPARAM, LPARAM) { return s->lit; }

LRESULT OnRedraw(HWND window, PushButtonState* s, UINT, WPARAM, LPARAM lParam) {
  Redraw(window, s, lParam);
  return 0;
}

LRESULT OnEnableDblClk(HWND, PushButtonState* s, UINT, WPARAM wParam, LPARAM) {
  s->dblClickNotify = static_cast<int>(wParam);
  return 0;
}

LRESULT OnSetIcon(HWND window, PushButtonState* s, UINT, WPARAM wParam, LPARAM lParam) {
  const int id = static_cast<int>(wParam);
  if (id == s->iconId) return 0;
  s->iconId = id;
  Redraw(window, s, lParam);
  return 0;
}

LRESULT OnSetIconKey(HWND, PushButtonState* s, UINT, WPARAM wParam, LPARAM) {
  s->iconKey = static_cast<COLORREF>(wParam);
  return 0;
}

// For buttons that open a popup menu on the press: the menu took the release, so bring
// the button up and drop the stray mouse-button message it left for the button.
LRESULT OnRelease(HWND window, PushButtonState*, UINT, WPARAM, LPARAM) {
  SendMessageA(window, WM_LBUTTONUP, 0, 0);
  MSG stray;
  PeekMessageA(&stray, window, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_REMOVE);
  return 0;
}

LRESULT OnSetImages(HWND, PushButtonState* s, UINT, WPARAM wParam, LPARAM lParam) {
  s->normalImage = reinterpret_cast<const BYTE*>(wParam);
  s->pressedImage = reinterpret_cast<const BYTE*>(lParam);
  return 0;
}

LRESULT OnSetFocusInsets(HWND, PushButtonState* s, UINT, WPARAM wParam, LPARAM lParam) {
  if (const RECT* insets = reinterpret_cast<const RECT*>(wParam)) s->focusInsets = *insets;
  s->outerTintArea = lParam ? 1 : 0;
  return 0;
}

LRESULT OnSetTint(HWND, PushButtonState* s, UINT, WPARAM wParam, LPARAM) {
  s->tint = static_cast<DWORD>(wParam);
  return 0;
}

LRESULT OnSetTextColour(HWND, PushButtonState* s, UINT, WPARAM wParam, LPARAM) {
  s->textColour = static_cast<COLORREF>(wParam);
  return 0;
}

const SkinMessageEntry<PushButtonState> kPushButtonMessages[] = {
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {WM_SETTEXT, OnSetText},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_RBUTTONDOWN, OnRButtonDown},
    {WM_KEYDOWN, OnKeyDown},
    {WM_KEYUP, OnKeyUp},
    {WM_SETFOCUS, OnFocusChange},
    {WM_KILLFOCUS, OnFocusChange},
    {WM_GETDLGCODE, OnGetDlgCode},
    {BTNM_SETCHECK, OnSetCheck},
    {BTNM_GETCHECK, OnGetCheck},
    {BTNM_REDRAW, OnRedraw},
    {BTNM_ENABLEDBLCLK, OnEnableDblClk},
    {BTNM_SETICON, OnSetIcon},
    {BTNM_SETICONKEY, OnSetIconKey},
    {BTNM_RELEASE, OnRelease},
    {BTNM_SETIMAGES, OnSetImages},
    {BTNM_SETFOCUSINSETS, OnSetFocusInsets},
    {BTNM_SETTINT, OnSetTint},
    {BTNM_SETTEXTCOLOR, OnSetTextColour},
};

}  // namespace

LRESULT CALLBACK PushButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchSkinMessage(kPushButtonMessages, PaintButton, window, message, wParam, lParam);
}
