/*
 * Gives the control tests one top-level parent window and records what its child controls send it.
 * Parent::Shared builds the window once and Create puts controls on it; the window procedure
 * appends recorded messages to the list behind Notes. TakeNotes pumps the queue before emptying
 * that list, so posted notifications are included, and Clear resets the shared state between
 * tests. The free functions pump or drop messages, build raw images and read or set window pixels.
 */
#include "tests/controls/ControlHarness.h"

#include "controls/Edit.h"
#include "controls/GdiGuards.h"
#include "controls/SkinDraw.h"
#include "controls/StaticControls.h"

namespace harness {
namespace {

const char kParentClass[] = "kv control test parent";

// Commands from controls and the skinned controls' own notifications; the slider's
// lie between WM_USER + 1100 and + 1119.
bool IsRecorded(UINT m, LPARAM lParam) {
  // A menu or accelerator command has a zero lParam; a control's carries its window handle, which
  // ParentProc relies on.
  return (m == WM_COMMAND && lParam != 0) || m == BTNN_RCLICK || m == EDTN_STEP ||
         m == IMGN_CLICK || (m >= WM_USER + 1100 && m < WM_USER + 1120);
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsRecorded(message, lParam)) return DefWindowProcA(window, message, wParam, lParam);
  Note n{message, wParam, lParam, {}};
  if (message == WM_COMMAND) {
    char text[256] = "";
    // Read on arrival, because the sender may be destroyed or given new text before a test looks
    // at the note. Longer text is cut to 255 characters.
    GetWindowTextA(reinterpret_cast<HWND>(lParam), text, sizeof text);
    n.senderText = text;
  }
  Notes().push_back(n);
  return message == BTNN_RCLICK ? kRClickAnswer : 0;
}

}  // namespace

std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}

Parent& Parent::Shared() {
  static Parent* parent = new Parent;  // lives until the process ends
  return *parent;
}

Parent::Parent() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kParentClass;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RegisterClassA(&wc);
  RegisterSkinControls();
  // Topmost and visible, since pixels are read back from the window itself and an ordinary window
  // on top could hide them.
  m_window = CreateWindowExA(WS_EX_TOPMOST, kParentClass, "", WS_POPUP | WS_VISIBLE, kParentX,
                             kParentY, kParentW, kParentH, nullptr, nullptr, wc.hInstance, nullptr);
  m_background = CreateCompatibleBitmap(WindowDc(nullptr).get(), kParentW, kParentH);
  FillBackground(kBackground);
  SetForegroundWindow(m_window);
}

HWND Parent::Create(const char* className, int id, int x, int y, int width, int height,
                    DWORD style) {
  HWND control = CreateWindowExA(
      0, className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, width, height, m_window,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetSkinInstance(), m_background);
  Pump();
  return control;
}

void Parent::FillBackground(COLORREF colour) {
  MemoryDc dc(nullptr, m_background);
  ScopedGdiObject<HBRUSH> brush(CreateSolidBrush(colour));
  RECT all = {0, 0, kParentW, kParentH};
  if (dc.ok() && brush.get()) FillRect(dc.get(), &all, brush.get());
}

std::vector<Note> Parent::TakeNotes() {
  Pump();
  std::vector<Note> taken;
  taken.swap(Notes());
  return taken;
}

// Restarts from the first child on each pass, as the destroyed handle can't lead to the next.
// Notes are emptied last because destruction, pumping and the focus change can still record some.
void Parent::Clear() {
  while (HWND child = GetWindow(m_window, GW_CHILD)) DestroyWindow(child);
  Pump();
  FillBackground(kBackground);
  SetFocus(m_window);
  Notes().clear();
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void DropQueuedMouseMessages() {
  MSG m;
  // Removed without being dispatched, so no control sees them; queued key messages stay.
  while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {}
}

std::vector<BYTE> SolidImage(int w, int h, COLORREF c, BYTE transparency) {
  std::vector<BYTE> image(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < image.size(); i += 4) {
    image[i] = GetRValue(c);
    image[i + 1] = GetGValue(c);
    image[i + 2] = GetBValue(c);
    image[i + 3] = transparency;
  }
  return image;
}

COLORREF PixelOf(HWND window, int x, int y) {
  WindowDc dc(window);
  return GetPixel(dc.get(), x, y);
}

// Draws straight on the window without invalidating it, so the mark lasts until that spot is
// repainted.
void MarkPixel(HWND window, int x, int y, COLORREF c) {
  WindowDc dc(window);
  SetPixel(dc.get(), x, y, c);
}

std::vector<COLORREF> ReadWindowPixels(HWND window, int* width, int* height) {
  RECT client = {};
  GetClientRect(window, &client);
  const int w = client.right, h = client.bottom;
  if (width) *width = w;
  if (height) *height = h;
  std::vector<COLORREF> pixels(static_cast<size_t>(w) * h);  // black where nothing could be read
  void* bits = nullptr;
  WindowDc windowDc(window);
  ScopedBitmap dib(CreateTopDownDib(windowDc.get(), w, h, &bits));
  MemoryDc memory(windowDc.get(), dib.get());
  if (!memory.ok() || !bits) return pixels;
  BitBlt(memory.get(), 0, 0, w, h, windowDc.get(), 0, 0, SRCCOPY);
  // GDI may batch the copy; the bitmap's memory is only certain to hold it after a flush.
  GdiFlush();
  const DWORD* p = static_cast<const DWORD*>(bits);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const DWORD v = p[i];  // 0x00RRGGBB in a 32-bit DIB
    // COLORREF keeps red in the low byte, so 0x00306090 becomes 0x00906030.
    pixels[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  return pixels;
}

}  // namespace harness
