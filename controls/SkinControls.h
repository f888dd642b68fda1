// The control framework: the seven skinned window classes, their shared state and
// the paint skeleton they draw through.
#pragma once
#include <windows.h>
#include <stddef.h>

// Module instance for every resource lookup and as the instance of the classes; until it
// is set, the module this code is linked into (the DLL, or a test program).
void SetSkinInstance(HINSTANCE instance);
HINSTANCE GetSkinInstance();

// Registers "kv:PushButton", "kv:Slider", "kv:Edit", "kv:StaticText", "kv:StaticImage",
// "kv:StaticNoHitImage", "kv:Meter"; a class that exists already is left as it is.
void RegisterSkinControls();

// 1 while a button, slider or number field holds the mouse capture after a press.
int IsSkinControlTracking();
void SetSkinControlTracking(int tracking);

// The open inline editor of kv:Edit, or null.
HWND GetOpenInlineEditor();
void SetOpenInlineEditor(HWND editor);

// Per-window state: allocated zero-filled on WM_CREATE and kept in GWLP_USERDATA.
// Returns null when the allocation fails (WM_CREATE then returns -1).
void* AllocSkinState(HWND window, size_t size);
void FreeSkinState(HWND window);  // on WM_DESTROY; clears the slot
template <class T>
T* SkinState(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}
// The page background bitmap handed in as the creation parameter.
inline HBITMAP SkinCreateBackground(LPARAM createLParam) {
  return reinterpret_cast<HBITMAP>(
      reinterpret_cast<const CREATESTRUCTA*>(createLParam)->lpCreateParams);
}

// Paint skeleton: window DC, a memory DC with a w x h bitmap and, when background is
// not null, the piece of the page background that lies under the control.
struct SkinPaintBuffer {
  HWND window;
  HDC windowDc;
  HDC dc;  // draw here
  HBITMAP bitmap;
  HGDIOBJ oldBitmap;
  int width, height;
};
// Returns false (with nothing to release) when the window has no area or a DC or bitmap
// cannot be made; the paint is then skipped.
bool BeginSkinPaint(HWND window, HBITMAP background, SkinPaintBuffer* buffer);
void EndSkinPaint(SkinPaintBuffer* buffer);  // copies to the window and frees everything

// WM_ERASEBKGND, WM_PAINT (BeginPaint, paint(window), EndPaint) and WM_CAPTURECHANGED,
// shared by every class. Returns true when the message was handled.
typedef void (*SkinPaintFn)(HWND window);
bool HandleCommonSkinMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             SkinPaintFn paint, LRESULT* result);

// The window procedure of each class, one unit per class.
LRESULT CALLBACK PushButtonWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SliderWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticTextWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticImageWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticNoHitImageWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MeterWndProc(HWND, UINT, WPARAM, LPARAM);
