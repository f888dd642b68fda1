// kv:Slider: a track on the page background with a thumb drawn from a raw image,
// changed by relative dragging with the pointer hidden, the wheel and the keys.
#pragma once
#include <windows.h>

// Messages to the slider (return 0 unless stated; none of them notifies the parent).
enum : UINT {
  SLDM_GETVALUE = WM_USER + 1101,     // returns the value
  SLDM_SETVALUE = WM_USER + 1102,     // wParam value (not clamped), lParam nonzero: repaint at once
  SLDM_SETRANGE = WM_USER + 1103,     // wParam minimum, lParam maximum
  SLDM_SETACCEL = WM_USER + 1107,     // wParam 0 or 1: quadratic drag response
  SLDM_SETTICKS = WM_USER + 1108,     // wParam tick interval in value units, 0 = none
  SLDM_SETPAGESTEP = WM_USER + 1109,  // wParam step of Page Up / Page Down
  SLDM_SETTICKOFFSET = WM_USER + 1110,   // wParam extra distance between the first two ticks
  SLDM_SETBITMAP = WM_USER + 1111,       // wParam RT_BITMAP resource of bitmap mode
  SLDM_SETTHUMB = WM_USER + 1112,        // wParam raw image (kept, not copied)
  SLDM_SETGROOVE = WM_USER + 1114,       // wParam 0 or 1: groove and ticks
  SLDM_SETTHUMBLENGTH = WM_USER + 1115,  // wParam pixels along the track
  SLDM_SETACTIVETINT = WM_USER + 1116,   // wParam tint while enabled and focused or dragged
  SLDM_SETIDLETINT = WM_USER + 1117,     // wParam tint otherwise
};

// Sent to the parent, lParam = the slider.
enum : UINT {
  SLDN_CHANGED = WM_USER + 1105,   // wParam the new value
  SLDN_DBLCLK = WM_USER + 1106,    // wParam the control ID
  SLDN_RELEASED = WM_USER + 1113,  // wParam 0: a gesture ended
};

// Style bits.
enum : DWORD {
  SLDS_VERTICAL = 0x1,  // value grows upward
  SLDS_BITMAP = 0x2,    // a resource bitmap in place of groove and ticks
};

// The clock of the wheel's speed: GetMessageTime unless a test puts its own.
typedef LONG (*SliderClockFn)();
void SetSliderWheelClock(SliderClockFn clock);  // null restores GetMessageTime
