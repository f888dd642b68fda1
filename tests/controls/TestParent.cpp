/*
 * Hosts the controls under test in one real window, records what they send to it, and reads their
 * pixels back. The window and its background bitmap are made once and reused; each TestParent only
 * empties the store, points the window procedure at it and, when destroyed, removes the child
 * controls. Since window and store are shared, only one TestParent should be alive at a time.
 */
#include "tests/controls-b/TestParent.h"

#include "controls/Edit.h"
#include "controls/SkinControls.h"
#include "controls/StaticControls.h"

namespace {

// Null while no TestParent is alive; the window procedure then records nothing and passes messages
// on.
std::vector<Notice>* g_notices;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool fromControl = message == EDTN_STEP || message == IMGN_CLICK ||
                           (message == WM_COMMAND && lParam != 0);
  if (fromControl && g_notices) {
    Notice n{message, wParam, lParam, {}};
    // For IMGN_CLICK lParam is not used as a window, so no sender text is read. For the others it
    // is the sender's handle, and the text is taken now because it may change later.
    if (message != IMGN_CLICK) {
      char text[256] = "";
      GetWindowTextA(reinterpret_cast<HWND>(lParam), text, sizeof text);
      n.senderText = text;
    }
    g_notices->push_back(n);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

const char kParentClass[] = "controls-b test parent";
std::vector<Notice> g_store;

}  // namespace

// One parent window for the whole program: a top-level window that has been active
// takes Wine about two seconds to destroy, so each test only clears out its controls.
TestParent::TestParent() {
  static HWND shared;
  static HBITMAP sharedBackground;
  if (!shared) {
    RegisterSkinControls();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kParentClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassA(&wc);
    // Away from the corner where other programs of the suite open their windows.
    shared = CreateWindowExA(WS_EX_TOPMOST, kParentClass, "controls-b", WS_POPUP | WS_VISIBLE, 760,
                             560, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    HDC screen = GetDC(nullptr);
    sharedBackground = CreateCompatibleBitmap(screen, 400, 300);
    ReleaseDC(nullptr, screen);
    SetForegroundWindow(shared);
  }
  window_ = shared;
  background_ = sharedBackground;
  SetFocus(window_);
  g_store.clear();
  g_notices = &g_store;
  Pump();
}

TestParent::~TestParent() {
  while (HWND child = GetWindow(window_, GW_CHILD)) DestroyWindow(child);
  // Pumped while recording is still on, so late notices land in the store that is emptied just
  // below.
  Pump();
  g_notices = nullptr;
  g_store.clear();
}

HWND TestParent::Create(const char* className, DWORD extraStyle, int id, int x, int y,
                        int width, int height) {
  // The background bitmap travels as the creation parameter, which the control finds in its
  // CREATESTRUCT.
  HWND control = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | extraStyle, x, y, width,
                                 height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleA(nullptr), background_);
  Pump();
  return control;
}

void TestParent::FillBackground(COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, background_);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all = {0, 0, 400, 300};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // The bitmap must leave this DC, as it can be selected into only one at a time. Controls already
  // drawn are not invalidated here.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

void TestParent::Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::vector<Notice> TestParent::TakeNotices() {
  Pump();
  std::vector<Notice> taken;
  // The swap empties the store but leaves the vector itself in place, so g_notices stays valid.
  taken.swap(g_store);
  return taken;
}

std::vector<COLORREF> ReadWindowPixels(HWND window, int* width, int* height) {
  RECT client;
  GetClientRect(window, &client);
  const int w = client.right, h = client.bottom;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height puts the top row first, and 32-bit rows have no padding, so the pixels can
  // be read as one run.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC windowDc = GetDC(window);
  HDC memory = CreateCompatibleDC(windowDc);
  HBITMAP dib = CreateDIBSection(windowDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, w, h, windowDc, 0, 0, SRCCOPY);
  // GDI may batch the copy, so it has to finish before the bits are read directly.
  GdiFlush();
  std::vector<COLORREF> pixels(static_cast<size_t>(w) * h);
  const DWORD* p = static_cast<const DWORD*>(bits);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const DWORD v = p[i];  // 0x00RRGGBB in a 32-bit DIB
    pixels[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(window, windowDc);
  if (width) *width = w;
  if (height) *height = h;
  return pixels;
}
