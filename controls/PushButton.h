// kv:PushButton: a momentary skinned button with a normal and a pressed face, a caption,
// an optional lit (tinted) look, and a drop-down arrow or cycle glyph at the right.
#pragma once
#include <windows.h>

// Messages to the button (return 0 unless stated).
enum : UINT {
  BTNM_SETCHECK = WM_USER + 1001,        // wParam lit state, lParam nonzero: repaint at once
  BTNM_GETCHECK = WM_USER + 1002,        // returns the lit state
  BTNM_REDRAW = WM_USER + 1003,          // lParam nonzero: repaint at once
  BTNM_ENABLEDBLCLK = WM_USER + 1004,    // wParam 0 or 1: report double-clicks as such
  BTNM_SETICON = WM_USER + 1005,         // wParam RT_BITMAP resource, lParam nonzero: repaint
  BTNM_SETICONKEY = WM_USER + 1006,      // wParam COLORREF drawn transparent in the icon
  BTNM_RELEASE = WM_USER + 1008,         // bring the button up and drop one stray mouse message
  BTNM_SETIMAGES = WM_USER + 1009,       // wParam normal face, lParam pressed face (kept)
  BTNM_SETFOCUSINSETS = WM_USER + 1010,  // wParam const RECT* insets, lParam outer tint area
  BTNM_SETTINT = WM_USER + 1012,         // wParam tint of the lit face
  BTNM_SETTEXTCOLOR = WM_USER + 1013,    // wParam caption colour when enabled
};

// Sent to the parent on WM_RBUTTONDOWN: wParam control ID, lParam the press position in
// the button's client coordinates; the parent's result is the button's.
enum : UINT { BTNN_RCLICK = WM_USER + 1007 };

// WM_COMMAND codes to the parent: wParam MAKEWPARAM(control ID, code), lParam the button.
enum : WORD {
  BTNC_CLICKED = 0,  // released (mouse or Space) while inside
  BTNC_PRESSED = 1,  // pressed, or double-clicked while double-click notify is off
  BTNC_DBLCLK = 2,   // double-clicked while double-click notify is on
  BTNC_REENTER = 3,  // during a mouse press the pointer came back over the button
  BTNC_LEAVE = 4,    // during a mouse press the pointer left the button
};

// Style bits.
enum : DWORD {
  BTNS_DROPDOWN = 0x1,  // drop-down arrow at the right, caption left-aligned
  BTNS_CYCLE = 0x2,     // cycle glyph at the right, caption left-aligned
};
