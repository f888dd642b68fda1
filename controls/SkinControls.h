// The control framework: the seven skinned window classes, their shared state and
// the paint skeleton they draw through.
#pragma once
#include <windows.h>
#include <stddef.h>

#include "controls/GdiGuards.h"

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

// Per-window state, kept in GWLP_USERDATA: allocated zero-filled (null when that fails)
// and freed by the message dispatcher (controls/SkinMessageTable.h).
void* AllocSkinState(HWND window, size_t size);
void FreeSkinState(HWND window);  // clears the slot
template <class T>
T* SkinState(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}
// The page background bitmap handed in as the creation parameter.
inline HBITMAP SkinCreateBackground(LPARAM createLParam) {
  return reinterpret_cast<HBITMAP>(
      reinterpret_cast<const CREATESTRUCTA*>(createLParam)->lpCreateParams);
}

// Paint skeleton, one per paint: the window's DC, a memory DC with a bitmap of the
// client size and, when background is not null, the piece of the page background that
// lies under the control. Destroying it copies the picture to the window and frees
// everything.
class SkinPaint {
public:
  SkinPaint(HWND window, HBITMAP background);
  ~SkinPaint();
  SkinPaint(const SkinPaint&) = delete;
  SkinPaint& operator=(const SkinPaint&) = delete;
  // False when the window has no area or a DC or bitmap cannot be made: skip the paint.
  bool ok() const { return m_memory.ok(); }
  HDC dc() const { return m_memory.get(); }  // draw here
  int width() const { return m_size.cx; }
  int height() const { return m_size.cy; }

private:
  SIZE m_size;
  WindowDc m_windowDc;
  ScopedBitmap m_bitmap;
  MemoryDc m_memory;
};

// What every class does with the messages its table lacks: WM_ERASEBKGND (the paint covers
// the whole client area), WM_CAPTURECHANGED (tracking ends), the rest to DefWindowProc.
LRESULT DefaultSkinMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window procedure of each class, one unit per class.
LRESULT CALLBACK PushButtonWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SliderWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticTextWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticImageWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticNoHitImageWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MeterWndProc(HWND, UINT, WPARAM, LPARAM);
