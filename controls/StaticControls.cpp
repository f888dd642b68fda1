// Placeholder until the classes are built.
#include "controls/SkinControls.h"
// Every message, WM_CREATE and WM_PAINT included, gets the system's default handling, so no state
// record is allocated and no click reaches the parent.
LRESULT CALLBACK StaticTextWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK StaticImageWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK StaticNoHitImageWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
