// kv:StaticText, kv:StaticImage and kv:StaticNoHitImage: a text label that reports
// clicks, and two resource-bitmap images, the first reporting clicks, the second not.
#pragma once
#include <windows.h>

// kv:StaticText posts WM_COMMAND (wParam = control ID, code 0; lParam = the label) on a
// click or double-click.

// To both image classes: wParam = RT_BITMAP resource ID, negative for none.
enum : UINT { IMGM_SETBITMAP = WM_USER + 1850 };
// From kv:StaticImage on a click: wParam = control ID, lParam = client position.
enum : UINT { IMGN_CLICK = WM_USER + 1851 };
