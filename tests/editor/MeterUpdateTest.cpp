// The input and sweep meters copy to the screen only the part of their picture that a
// new level changed. Whatever the sequence of levels, the window must then show what a
// full repaint of the same state shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "controls/GdiGuards.h"
#include "controls/Meter.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"

namespace {

// A top-level window for the meters, made once: destroying one costs Wine seconds.
HWND MeterParent() {
  static HWND parent = nullptr;
  if (parent && IsWindow(parent)) return parent;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "kvMeterUpdateParent";
  RegisterClassA(&wc);
  parent = CreateWindowExA(0, wc.lpszClassName, "kv meter update", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           60, 60, 300, 260, nullptr, nullptr, wc.hInstance, nullptr);
  return parent;
}

// Opaque images in which every pixel says where it lies and which image it is from.
std::vector<BYTE> Image(int w, int h, bool lit) {
  std::vector<BYTE> image(static_cast<size_t>(w) * h * 4);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      BYTE* p = &image[(static_cast<size_t>(r) * w + c) * 4];
      p[0] = static_cast<BYTE>(c);
      p[1] = static_cast<BYTE>(r);
      p[2] = lit ? 255 : 0;
      p[3] = 0;
    }
  return image;
}

std::vector<DWORD> WindowPixels(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const int w = client.right, h = client.bottom;
  void* bits = nullptr;
  const WindowDc windowDc(window);
  const ScopedBitmap dib(CreateTopDownDib(windowDc.get(), w, h, &bits));
  const MemoryDc memory(windowDc.get(), dib.get());
  if (!memory.ok() || !bits) {
    ADD_FAILURE() << "the window's pixels cannot be read";
    return {};
  }
  BitBlt(memory.get(), 0, 0, w, h, windowDc.get(), 0, 0, SRCCOPY);
  GdiFlush();
  std::vector<DWORD> pixels(static_cast<const DWORD*>(bits),
                            static_cast<const DWORD*>(bits) + w * h);
  for (DWORD& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// The first pixel where two pictures differ, or -1.
int FirstDifference(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<int>(i);
  return -1;
}

TEST(MeterUpdateTest, PartialCopiesShowWhatAFullRepaintShows) {
  RegisterSkinControls();
  struct {
    const char* name;
    DWORD style;
    int w, h, minimum, maximum;
  } const meters[] = {
      {"input meter", MTRS_VERTICAL | MTRS_BALLISTICS, 12, 144, -600, 0},
      {"inverted", MTRS_VERTICAL | MTRS_INVERTED | MTRS_BALLISTICS, 12, 144, -600, 0},
      {"centre", MTRS_VERTICAL | MTRS_CENTRE, 12, 154, -600, 600},
      {"sweep marker", MTRS_MARKER | 0x20, 154, 12, 0, 1000},
      {"horizontal bar", 0, 154, 12, 0, 1000},
  };
  for (const auto& m : meters) {
    SCOPED_TRACE(m.name);
    const std::vector<BYTE> unlit = Image(m.w, m.h, false), lit = Image(m.w, m.h, true);
    HWND meter =
        CreateWindowExA(0, "kv:Meter", nullptr, WS_CHILD | WS_VISIBLE | m.style, 20, 20, m.w, m.h,
                        MeterParent(), nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(meter);
    SendMessageA(meter, MTRM_SETIMAGES, reinterpret_cast<WPARAM>(unlit.data()),
                 reinterpret_cast<LPARAM>(lit.data()));
    SendMessageA(meter, MTRM_SETRANGE, static_cast<WPARAM>(m.minimum),
                 static_cast<LPARAM>(m.maximum));
    // Jumps up and down across and beyond the range, silence, and repeated levels
    // (which change nothing on a plain meter and let a ballistic one fall).
    unsigned seed = 12345;
    const int span = m.maximum - m.minimum;
    for (int update = 0; update < 60; ++update) {
      SCOPED_TRACE(update);
      seed = seed * 1103515245u + 12345u;
      int level = m.minimum - span / 10 +
                  static_cast<int>((seed >> 8) % static_cast<unsigned>(span + span / 5));
      if (update % 11 == 5) level = kMeterSilence;
      if (update % 7 == 3 || update % 7 == 4) level = m.minimum + span / 2;
      SendMessageA(meter, MTRM_SETLEVELS, static_cast<WPARAM>(level), static_cast<LPARAM>(level));
      const std::vector<DWORD> shown = WindowPixels(meter);
      InvalidateRect(meter, nullptr, FALSE);
      UpdateWindow(meter);
      EXPECT_EQ(-1, FirstDifference(WindowPixels(meter), shown))
          << "pixel index (row * width + column)";
    }
    DestroyWindow(meter);
  }
}

}  // namespace
