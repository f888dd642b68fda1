// kv:Edit, the number field beside each slider, its inline editor and the parser of
// typed values.
#pragma once
#include <windows.h>

// Messages to the field (return 0).
enum : UINT {
  EDTM_SETSQUARED = WM_USER + 1202,  // wParam 0 or 1: squared drag steps off or on
  EDTM_SETOPTIONS = WM_USER + 1203,  // wParam bit EDTO_INVERT: drag and wheel reversed
  EDTM_SETIMAGE = WM_USER + 1206,    // wParam: raw image of the client size (kept, not copied)
};

// Posted to the parent: wParam = MAKEWPARAM(control ID, signed 16-bit step), lParam = the
// field. A step of 0 asks the parent to rewrite the text from the current value.
enum : UINT { EDTN_STEP = WM_USER + 1201 };

enum : DWORD {
  EDTS_LINEAR = 0x1,      // drag steps are not squared
  EDTS_RIGHTALIGN = 0x2,  // text aligned to the right
};
enum : WPARAM { EDTO_INVERT = 0x2 };

// Home and End ask for steps beyond any parameter's range: the parent's clamp does the rest.
enum { kEditStepHome = -17504, kEditStepEnd = 17504, kEditStepPage = 10 };
enum { kInlineEditorId = 4321 };

// Destroys the open inline editor, if any, without applying its text.
void CloseInlineEditor();

// The clock of the wheel's speed: GetMessageTime unless a test puts its own.
typedef LONG (*EditClockFn)();
void SetEditWheelClock(EditClockFn clock);  // null restores GetMessageTime

// Opens the inline editor over a field (Space or a double-click). Used by kv:Edit.
void OpenInlineEditor(HWND field);
