// Placeholder until the class is built.
#include "controls/SkinControls.h"
LRESULT CALLBACK PushButtonWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
