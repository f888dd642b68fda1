// A visible parent window at a known screen position that records what its controls
// tell it, a plain background bitmap for the controls to copy, raw images of one colour,
// and reads of the pixels a control drew.
#pragma once
#include <windows.h>

#include <vector>

#include "controls/PushButton.h"
#include "controls/SkinControls.h"

namespace harness {

// What the parent received from a control.
struct Note {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Note& o) const {
    return message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

inline std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}

const LRESULT kRClickAnswer = 77;

inline bool IsRecorded(UINT m) {
  // Slider notifications and the number field's steps.
  return m == WM_COMMAND || m == BTNN_RCLICK || (m >= WM_USER + 1100 && m < WM_USER + 1120) || m == WM_USER + 1201;
}

inline LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (IsRecorded(m)) {
    Notes().push_back(Note{m, wp, lp});
    return m == BTNN_RCLICK ? kRClickAnswer : 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// The parent's top-left on screen; WS_POPUP, so client and screen differ by this only.
const int kParentX = 200, kParentY = 150, kParentW = 400, kParentH = 300;
const COLORREF kBackground = RGB(0x30, 0x60, 0x90);

// One parent for the whole program: destroying a visible top-level window costs seconds
// under Wine without a window manager. Each test destroys the controls it made.
class Parent {
 public:
  static Parent& Shared() {
    static Parent* parent = new Parent;  // lives until the process ends
    return *parent;
  }

  HWND window() const { return window_; }
  HWND Create(const char* cls, int id, int x, int y, int w, int h, DWORD style = 0) {
    HWND c = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h,
                             window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetSkinInstance(), background_);
    children_.push_back(c);
    return c;
  }
  // Back to a parent without controls, notes or focus.
  void Clear() {
    for (HWND c : children_) DestroyWindow(c);
    children_.clear();
    SetFocus(window_);
    Notes().clear();
  }

 private:
  Parent() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ControlsAParent";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassA(&wc);
    RegisterSkinControls();
    window_ = CreateWindowExA(0, "ControlsAParent", "", WS_POPUP | WS_VISIBLE, kParentX,
                              kParentY, kParentW, kParentH, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    HDC screen = GetDC(nullptr);
    background_ = CreateCompatibleBitmap(screen, kParentW, kParentH);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, background_);
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all = {0, 0, kParentW, kParentH};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
  }

  HWND window_;
  HBITMAP background_;
  std::vector<HWND> children_;
};

// A raw image of one colour and transparency: red, green, blue, transparency per pixel.
inline std::vector<BYTE> SolidImage(int w, int h, COLORREF c, BYTE transparency = 0) {
  std::vector<BYTE> image(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < image.size(); i += 4) {
    image[i] = GetRValue(c);
    image[i + 1] = GetGValue(c);
    image[i + 2] = GetBValue(c);
    image[i + 3] = transparency;
  }
  return image;
}

inline COLORREF PixelOf(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

inline void MarkPixel(HWND window, int x, int y, COLORREF c) {
  HDC dc = GetDC(window);
  SetPixel(dc, x, y, c);
  ReleaseDC(window, dc);
}

inline void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Moving the pointer queues a mouse move of the system's own; the tests send theirs.
inline void DropQueuedMouseMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

inline LPARAM Point(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// One channel of the blend: image S over destination D with weight f of 0..256.
inline int BlendChannel(int s, int d, int f) { return s + (((d - s) * f) >> 8); }

inline COLORREF Faded(COLORREF image, COLORREF under, int fade) {
  const int f = fade + 1;  // an opaque pixel: t = fade, weight t + 1
  return RGB(BlendChannel(GetRValue(image), GetRValue(under), f),
             BlendChannel(GetGValue(image), GetGValue(under), f),
             BlendChannel(GetBValue(image), GetBValue(under), f));
}

inline COLORREF Tinted(COLORREF c, DWORD tint) {
  auto channel = [&](int v, int shift) {
    const int t = v * static_cast<int>((tint >> shift) & 0xFF) / static_cast<int>(tint >> 24);
    return t > 255 ? 255 : t;
  };
  return RGB(channel(GetRValue(c), 0), channel(GetGValue(c), 8), channel(GetBValue(c), 16));
}

}  // namespace harness
