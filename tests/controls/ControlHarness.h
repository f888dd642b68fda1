// One visible parent window at a known screen position that records what its controls
// tell it, the page background bitmap the controls copy under themselves, raw images of
// one colour, and reads of the pixels a control drew.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "controls/PushButton.h"
#include "controls/SkinControls.h"

namespace harness {

// What the parent received from a control.
struct Note {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string senderText = {};  // WM_COMMAND: the sender's window text when the note arrived
  // The text is extra evidence that a test reads itself; equal notes are the same message.
  bool operator==(const Note& o) const {
    return message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

// Everything recorded since the last clear, in order of arrival.
std::vector<Note>& Notes();

// The parent's answer to BTNN_RCLICK, which the button returns.
const LRESULT kRClickAnswer = 77;

// The parent's top-left on screen; WS_POPUP, so client and screen differ by this only.
const int kParentX = 200, kParentY = 150, kParentW = 400, kParentH = 300;
// The background bitmap's colour after Clear.
const COLORREF kBackground = RGB(0x30, 0x60, 0x90);

// One parent for the whole program: destroying a visible top-level window that has been
// active costs Wine about two seconds without a window manager, so each test only clears
// out the controls it made.
class Parent {
public:
  static Parent& Shared();

  HWND window() const { return m_window; }
  HBITMAP background() const { return m_background; }

  // A control of a skinned class, created the way the page does (the background bitmap
  // as its creation parameter).
  HWND Create(const char* className, int id, int x, int y, int width, int height, DWORD style = 0);
  // Paints the page background the controls copy under themselves.
  void FillBackground(COLORREF colour);
  // Delivers everything posted so far, then hands over the notes and forgets them.
  std::vector<Note> TakeNotes();
  // Back to a parent without controls, notes or focus, over the kBackground page.
  void Clear();

private:
  Parent();

  HWND m_window = nullptr;
  HBITMAP m_background = nullptr;
};

// Delivers everything posted to this thread so far.
void Pump();

// Moving the pointer queues a mouse move of the system's own; the tests send theirs.
void DropQueuedMouseMessages();

inline LPARAM Point(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                    static_cast<WORD>(static_cast<short>(y)));
}

// A raw image of one colour and transparency: red, green, blue, transparency per pixel.
std::vector<BYTE> SolidImage(int w, int h, COLORREF c, BYTE transparency = 0);

COLORREF PixelOf(HWND window, int x, int y);
void MarkPixel(HWND window, int x, int y, COLORREF c);
// The client area of a window as drawn, row-major.
std::vector<COLORREF> ReadWindowPixels(HWND window, int* width, int* height);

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
