// Registration of the seven classes, state records, the common messages and the paint
// skeleton, on real windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "controls/GdiGuards.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"
#include "controls/SkinMessageTable.h"

namespace {

HBITMAP g_background;

// A skinned class of the test's own, dispatched like the controls.
struct ProbeState {
  int created;  // set by WM_CREATE's handler
  int paints;
  int untouched[6];
};

// Answers with the state record its handler was handed.
enum : UINT { kProbeStateQuery = WM_USER + 1 };

LRESULT OnProbeCreate(HWND, ProbeState* s, UINT, WPARAM, LPARAM) {
  s->created = 1;
  return 0;
}

LRESULT OnProbeStateQuery(HWND, ProbeState* s, UINT, WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>(s);
}

void ProbePaint(HWND window, ProbeState* s) {
  ++s->paints;
  const SkinPaint paint(window, g_background);
  if (!paint.ok()) return;
  SetPixel(paint.dc(), 5, 5, RGB(255, 0, 0));
}

const SkinMessageEntry<ProbeState> kProbeMessages[] = {
    {WM_CREATE, OnProbeCreate},
    {kProbeStateQuery, OnProbeStateQuery},
};

LRESULT CALLBACK ProbeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DispatchSkinMessage(kProbeMessages, ProbePaint, w, m, wp, lp);
}

// Registers the class on first use, since a second registration of the same name fails. The flag
// stays false after a failure, so the next call tries again.
const char* ProbeClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SkinProbe";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    registered = RegisterClassA(&wc) != 0;
  }
  return "SkinProbe";
}

// A captioned top-level window, so that client and window origins differ.
HWND MakeParent(int x, int y, int w, int h, bool visible) {
  return CreateWindowExA(0, ProbeClass(), "parent",
                         WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), x, y, w, h, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

TEST(RegisterSkinControls, RegistersTheSevenClassesOnceAndAgain) {
  EXPECT_EQ(GetSkinInstance(), GetModuleHandleA(nullptr));  // the code's own module
  RegisterSkinControls();
  RegisterSkinControls();  // a second page: nothing changes, nothing fails
  const struct {
    const char* name;
    WNDPROC proc;
  } classes[] = {
      {"kv:PushButton", PushButtonWndProc},
      {"kv:Slider", SliderWndProc},
      {"kv:Edit", EditWndProc},
      {"kv:StaticText", StaticTextWndProc},
      {"kv:StaticImage", StaticImageWndProc},
      {"kv:StaticNoHitImage", StaticNoHitImageWndProc},
      {"kv:Meter", MeterWndProc},
  };
  for (const auto& c : classes) {
    SCOPED_TRACE(c.name);
    WNDCLASSA wc;
    ASSERT_TRUE(GetClassInfoA(GetSkinInstance(), c.name, &wc));
    EXPECT_EQ(wc.style, 0x88u);
    EXPECT_EQ(wc.lpfnWndProc, c.proc);
    // Windows expects a system colour used as a class brush to be its index plus one.
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.lpszMenuName, nullptr);
    // Creating and destroying a window also runs the class's own procedure through its start and
    // end messages.
    HWND w = CreateWindowExA(0, c.name, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             GetSkinInstance(), nullptr);
    EXPECT_NE(w, nullptr);
    DestroyWindow(w);
  }
}

TEST(SkinFramework, StateRecordAndCommonMessages) {
  // The record itself, on a window of a class that keeps none.
  HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(plain, nullptr);
  struct Record {
    int a[8];
  };
  Record* r = static_cast<Record*>(AllocSkinState(plain, sizeof(Record)));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SkinState<Record>(plain), r);
  for (int v : r->a) EXPECT_EQ(v, 0);
  FreeSkinState(plain);
  EXPECT_EQ(SkinState<Record>(plain), nullptr);
  FreeSkinState(plain);  // nothing left to free
  DestroyWindow(plain);

  // The dispatcher's record: zero-filled before WM_CREATE's handler, then handed to every
  // handler as it is.
  HWND w = CreateWindowExA(0, ProbeClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(w, nullptr);
  ProbeState* s = SkinState<ProbeState>(w);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->created, 1);
  for (int v : s->untouched) EXPECT_EQ(v, 0);
  EXPECT_EQ(SendMessageA(w, kProbeStateQuery, 0, 0), reinterpret_cast<LRESULT>(s));

  EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, 0, 0), 1);
  SetSkinControlTracking(1);
  EXPECT_EQ(IsSkinControlTracking(), 1);
  SendMessageA(w, WM_CAPTURECHANGED, 0, 0);
  EXPECT_EQ(IsSkinControlTracking(), 0);

  g_background = nullptr;
  ShowWindow(w, SW_SHOWNA);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(s->paints, 1);
  RECT dirty;
  EXPECT_FALSE(GetUpdateRect(w, &dirty, FALSE)) << "WM_PAINT validates the window";

  // Without a record the table is not consulted, and the shared handling goes on.
  FreeSkinState(w);
  EXPECT_EQ(SendMessageA(w, kProbeStateQuery, 0, 0), 0);
  EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, 0, 0), 1);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_FALSE(GetUpdateRect(w, &dirty, FALSE)) << "WM_PAINT validates the window";
  DestroyWindow(w);
}

TEST(SkinFramework, PaintCopiesTheBackgroundUnderTheControl) {
  // Background pixel (x, y) = (2x, 4y, 77): every piece tells where it came from.
  const ScopedBitmap background(CreateCompatibleBitmap(WindowDc(nullptr).get(), 100, 60));
  g_background = background.get();
  {
    const MemoryDc dc(nullptr, g_background);
    ASSERT_TRUE(dc.ok());
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x) SetPixel(dc.get(), x, y, RGB(2 * x, 4 * y, 77));
  }

  // Unmapping a top-level window costs Wine two seconds without a window manager: the
  // visible parent lives until the process ends.
  static HWND parent = MakeParent(50, 40, 200, 150, true);
  HWND child = CreateWindowExA(0, ProbeClass(), "", WS_CHILD | WS_VISIBLE, 37, 21, 20, 10, parent,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  RECT inParent = GetRectInParent(child);
  EXPECT_EQ(inParent.left, 37);
  EXPECT_EQ(inParent.top, 21);
  EXPECT_EQ(inParent.right, 57);
  EXPECT_EQ(inParent.bottom, 31);

  UpdateWindow(parent);
  InvalidateRect(child, nullptr, FALSE);
  UpdateWindow(child);
  {
    const WindowDc cdc(child);
    EXPECT_EQ(GetPixel(cdc.get(), 0, 0), RGB(74, 84, 77));
    EXPECT_EQ(GetPixel(cdc.get(), 19, 9), RGB(112, 120, 77));
    EXPECT_EQ(GetPixel(cdc.get(), 5, 5), RGB(255, 0, 0)) << "the content drawn on the memory DC";
  }
  DestroyWindow(child);
  g_background = nullptr;
}

TEST(CentreWindowOnParent, CentresWithIntegerDivision) {
  HWND parent = MakeParent(100, 80, 400, 300, false);
  HWND dialog = CreateWindowExA(0, ProbeClass(), "", WS_POPUP, 0, 0, 101, 51, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  CentreWindowOnParent(dialog);
  RECT r;
  GetWindowRect(dialog, &r);
  EXPECT_EQ(r.left, 100 + (400 - 101) / 2);  // 249
  EXPECT_EQ(r.top, 80 + (300 - 51) / 2);     // 204
  EXPECT_EQ(r.right - r.left, 101);
  // A dialog is centred before it is shown; moving it must not activate it, or a window
  // nobody sees takes the foreground (and the keyboard focus) from other programs.
  EXPECT_NE(dialog, GetActiveWindow());
  EXPECT_NE(dialog, GetForegroundWindow());
  DestroyWindow(dialog);
  DestroyWindow(parent);
}
