// kv:Meter read back from the pixels it draws: lit rows and columns, the ballistics,
// maxima and peaks; and the text of the peak readout.
#include <gtest/gtest.h>
#include <math.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "controls/FormatPeakPair.h"
#include "controls/Meter.h"
#include "editor/PageLayout.h"
#include "tests/controls/ControlHarness.h"

namespace {

// Opaque images whose pixels tell where they came from: lit pixels are red with the
// row (vertical meters) or column (horizontal meters) in green, unlit ones blue.
std::vector<BYTE> MeterImage(int w, int h, bool lit, bool vertical) {
  std::vector<BYTE> image(static_cast<size_t>(w) * h * 4);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      BYTE* p = &image[(static_cast<size_t>(r) * w + c) * 4];
      p[0] = lit ? 255 : 0;
      p[1] = static_cast<BYTE>(vertical ? r : c);
      p[2] = lit ? 0 : 200;
      p[3] = 0;
    }
  }
  return image;
}

// The lit scale length of the worked formula: floor((v - min) * L / (max - min) + 0.5).
int Lit(int v, int minimum, int maximum, int length) {
  return static_cast<int>(
      floor((v - minimum) * length / static_cast<double>(maximum - minimum) + 0.5));
}

class MeterTest : public ::testing::Test {
protected:
  void SetUp() override { parent.Clear(); }
  void TearDown() override { parent.Clear(); }
  HWND NewMeter(DWORD style, int w, int h, int minimum, int maximum) {
    vertical_ = (style & MTRS_VERTICAL) != 0;
    unlit_ = MeterImage(w, h, false, vertical_);
    lit_ = MeterImage(w, h, true, vertical_);
    HWND meter = parent.Create("kv:Meter", 10024, 20, 20, w, h, style);
    SendMessageA(meter, MTRM_SETIMAGES, reinterpret_cast<WPARAM>(unlit_.data()),
                 reinterpret_cast<LPARAM>(lit_.data()));
    SendMessageA(meter, MTRM_SETRANGE, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
    return meter;
  }
  // The lit rows (vertical) or columns (horizontal) along the middle of the meter,
  // checking that each lit pixel was taken from the same place in the lit image.
  std::set<int> LitLine(HWND meter) {
    int w = 0, h = 0;
    const std::vector<COLORREF> pixels = harness::ReadWindowPixels(meter, &w, &h);
    std::set<int> lit;
    const int count = vertical_ ? h : w;
    for (int i = 0; i < count; ++i) {
      const COLORREF c = vertical_ ? pixels[static_cast<size_t>(i) * w + w / 2]
                                   : pixels[static_cast<size_t>(h / 2) * w + i];
      EXPECT_EQ(i, GetGValue(c)) << "pixel " << i;
      if (GetRValue(c) == 255) {
        lit.insert(i);
      } else {
        EXPECT_EQ(RGB(0, i, 200), c) << "pixel " << i;
      }
    }
    return lit;
  }
  static std::set<int> Span(int first, int last) {
    std::set<int> s;
    for (int i = first; i <= last; ++i) s.insert(i);
    return s;
  }
  void SetLevels(HWND meter, int a, int b = kMeterSilence) {
    SendMessageA(meter, MTRM_SETLEVELS, static_cast<WPARAM>(a), static_cast<LPARAM>(b));
  }

  harness::Parent& parent = harness::Parent::Shared();
  bool vertical_ = false;
  std::vector<BYTE> unlit_, lit_;
};

TEST_F(MeterTest, VerticalBarLightsRowsFromTheBottom) {
  struct {
    DWORD style;
    int level;
    std::set<int> rows;
  } const cases[] = {
      {MTRS_VERTICAL, -300, Span(72, 141)},  // n = 70
      {MTRS_VERTICAL, 0, Span(2, 141)},
      {MTRS_VERTICAL, 100, Span(2, 141)},  // above the maximum: the whole bar
      {MTRS_VERTICAL, -9999, {}},
      {MTRS_VERTICAL, -600, {}},
      {MTRS_VERTICAL, -597, Span(141, 141)},  // 0.7 rounds to one row
      {MTRS_VERTICAL, -150, Span(142 - Lit(-150, -600, 0, 140), 141)},
      // Inverted: the lit part shrinks toward the bottom as the level rises.
      {MTRS_VERTICAL | MTRS_INVERTED, -150, Span(Lit(-150, -600, 0, 140) + 2, 141)},
      {MTRS_VERTICAL | MTRS_INVERTED, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    HWND meter = NewMeter(c.style, 12, 144, -600, 0);
    SetLevels(meter, c.level);
    EXPECT_EQ(c.rows, LitLine(meter));
    DestroyWindow(meter);
  }
}

TEST_F(MeterTest, HorizontalMarkerAndBarColumns) {
  struct {
    DWORD style;
    int level;
    std::set<int> columns;
  } const cases[] = {
      {0x60, kMeterSilence, {}},  // the initial level: no marker
      {0x60, 0, Span(2, 4)},
      {0x60, 1000, Span(149, 151)},
      {0x60, 500, Span(Lit(500, 0, 1000, 147) + 2, Lit(500, 0, 1000, 147) + 4)},
      {0x60, -20, Span(0, 1)},  // n = -3: only what lies inside the picture
      {0x60, 1100, {}},         // n beyond the inner length
      {0, 1000, Span(0, 151)},  // a full bar reaches w - 3
      {0, 0, Span(0, 1)},
      {0, 500, Span(0, Lit(500, 0, 1000, 150) + 1)},
      {0, -9999, Span(0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    HWND meter = NewMeter(c.style, 154, 12, 0, 1000);
    if (c.level == kMeterSilence) {
      InvalidateRect(meter, nullptr, FALSE);
      UpdateWindow(meter);
    } else {
      SetLevels(meter, c.level, 0);
    }
    EXPECT_EQ(c.columns, LitLine(meter));
    DestroyWindow(meter);
  }
}

// One input of 0, then silence: the bar falls 20 per update, the peak line holds at
// the top for 30 updates and then falls 30 per update.
TEST_F(MeterTest, BallisticsBarFallsAndPeakHoldsThenFalls) {
  HWND meter = NewMeter(MTRS_VERTICAL | MTRS_BALLISTICS, 12, 144, -600, 0);
  for (int update = 0; update <= 40; ++update) {
    SCOPED_TRACE(update);
    SetLevels(meter, update == 0 ? 0 : kMeterSilence, update == 0 ? -100 : kMeterSilence);
    const int level = -20 * update;
    const int peak = update <= 30 ? 0 : -30 * (update - 30);
    std::set<int> rows;
    const int n = Lit(level, -600, 0, 140);
    if (n > 0) rows = Span(142 - n, 141);
    const int m = Lit(peak, -600, 0, 140);
    if (m > 0) rows.insert({142 - m, 143 - m});
    EXPECT_EQ(rows, LitLine(meter));
    int peakA = 1, peakB = 1;
    SendMessageA(meter, MTRM_GETPEAKS, reinterpret_cast<WPARAM>(&peakA),
                 reinterpret_cast<LPARAM>(&peakB));
    EXPECT_EQ(peak, peakA);
    EXPECT_EQ(update <= 30 ? -100 : -100 - 30 * (update - 30), peakB);
  }
  // Long silence: the falling values meet the silence floor and stay there.
  for (int update = 0; update < 1000; ++update) SetLevels(meter, kMeterSilence, kMeterSilence);
  int peakA = 1, peakB = 1;
  SendMessageA(meter, MTRM_GETPEAKS, reinterpret_cast<WPARAM>(&peakA),
               reinterpret_cast<LPARAM>(&peakB));
  EXPECT_EQ(kMeterSilence, peakA);
  EXPECT_EQ(kMeterSilence, peakB);
  EXPECT_EQ(std::set<int>{}, LitLine(meter));
}

TEST_F(MeterTest, MaximaRunUntilResetOnlyWithBallistics) {
  HWND ballistic = NewMeter(MTRS_VERTICAL | MTRS_BALLISTICS, 12, 144, -600, 0);
  HWND plain = NewMeter(MTRS_VERTICAL, 12, 144, -600, 0);
  const int inputs[][2] = {{-100, -200}, {-50, -400}, {-300, -100}};
  for (const auto& in : inputs) {
    SetLevels(ballistic, in[0], in[1]);
    SetLevels(plain, in[0], in[1]);
  }
  int a = 1, b = 1;
  SendMessageA(ballistic, MTRM_GETMAX, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(-50, a);
  EXPECT_EQ(-100, b);
  b = 1;
  SendMessageA(ballistic, MTRM_GETMAX, 0, reinterpret_cast<LPARAM>(&b));  // null skipped
  EXPECT_EQ(-100, b);
  SendMessageA(ballistic, MTRM_RESETMAX, 0, 0);
  SendMessageA(ballistic, MTRM_GETMAX, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(kMeterSilence, a);
  EXPECT_EQ(kMeterSilence, b);

  SendMessageA(plain, MTRM_GETMAX, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(kMeterSilence, a);
  EXPECT_EQ(kMeterSilence, b);
  SendMessageA(plain, MTRM_GETPEAKS, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(kMeterSilence, a);
  EXPECT_EQ(kMeterSilence, b);
}

TEST_F(MeterTest, DecayMessageSetsTheFallPerUpdate) {
  HWND meter = NewMeter(MTRS_VERTICAL | MTRS_BALLISTICS, 12, 144, -600, 0);
  SendMessageA(meter, MTRM_SETDECAY, 60, 0);
  SetLevels(meter, 0);
  SetLevels(meter, kMeterSilence);
  const int n = Lit(-60, -600, 0, 140);
  std::set<int> rows = Span(142 - n, 141);
  rows.insert({2, 3});  // the peak still holds at 0
  EXPECT_EQ(rows, LitLine(meter));
}

// Text widths in the readout's font, measured here, decide the gap.
std::string Expected(HWND window, HFONT font, const char* left, const char* right) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE l, r;
  GetTextExtentPoint32A(dc, left, lstrlenA(left), &l);
  GetTextExtentPoint32A(dc, right, lstrlenA(right), &r);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  int gap = (55 - static_cast<int>(l.cx) - static_cast<int>(r.cx)) / 3;
  if (gap < 1) gap = 1;
  return std::string(left) + std::string(gap, ' ') + right;
}

HFONT ArialFont(int height) {
  LOGFONTA lf = {};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lstrcpyA(lf.lfFaceName, "Arial");
  return CreateFontIndirectA(&lf);
}

TEST(FormatPeakPairTest, SpreadsTwoLevelsOverTheReadout) {
  harness::Parent& parent = harness::Parent::Shared();
  HFONT font = ArialFont(12);
  struct {
    int left, right;
    const char* leftText;
    const char* rightText;
  } const cases[] = {
      {-9999, -9999, "-Inf", "-Inf"},
      {-123, 5, "-12.3", "0.5"},
      {-999, -1000, "-99.9", "-Inf"},
      {0, -1, "0.0", "-0.1"},
  };
  for (const auto& c : cases) {
    char text[64];
    FormatPeakPair(parent.window(), font, text, sizeof text, c.left, c.right);
    EXPECT_EQ(Expected(parent.window(), font, c.leftText, c.rightText), text);
    EXPECT_EQ(0, strncmp(text, c.leftText, strlen(c.leftText)));
  }
  // Texts wider than the readout still get one space.
  HFONT wide = ArialFont(40);
  char text[64];
  FormatPeakPair(parent.window(), wide, text, sizeof text, -123, -456);
  EXPECT_STREQ("-12.3 -45.6", text);
  // A small buffer gets as much as fits, terminated.
  char small[6];
  FormatPeakPair(parent.window(), font, small, sizeof small, -9999, -9999);
  EXPECT_STREQ("-Inf ", small);
  DeleteObject(wide);
  DeleteObject(font);
}

// The page's readout is a label in Arial 12, which ends a text that does not fit with an
// ellipsis: ordinary levels, the widest pair included, must come out whole, drawn as in a
// wider label, with two clear pixels at either end.
TEST(FormatPeakPairTest, OrdinaryLevelsFitTheReadoutUncut) {
  harness::Parent& parent = harness::Parent::Shared();
  parent.Clear();
  parent.FillBackground(RGB(255, 255, 255));
  HFONT font = ArialFont(12);
  ASSERT_NE(nullptr, font);
  const int kWide = 80;
  const PageCell cell = PageCellOf(IDC_PEAK_READOUT);
  HWND readout = parent.Create("kv:StaticText", 10026, 10, 10, cell.width, cell.height, 0x101);
  HWND wide = parent.Create("kv:StaticText", 10027, 10, 30, kWide, 11, 0x101);
  for (HWND label : {readout, wide})
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const struct {
    int left, right;
    const char* leftText;
    const char* rightText;
  } cases[] = {{-123, -456, "-12.3", "-45.6"},
               {-9999, -599, "-Inf", "-59.9"},
               {-116, -126, "-11.6", "-12.6"}};
  for (const auto& c : cases) {
    char text[64];
    FormatPeakPair(readout, font, text, sizeof text, c.left, c.right);
    const std::string whole(text);
    EXPECT_EQ(0u, whole.find(c.leftText)) << text;
    EXPECT_EQ(whole.size() - strlen(c.rightText), whole.rfind(c.rightText)) << text;
    for (HWND label : {readout, wide}) {
      SetWindowTextA(label, text);
      UpdateWindow(label);
    }
    int w = 0, h = 0, ww = 0, wh = 0;
    const std::vector<COLORREF> shown = harness::ReadWindowPixels(readout, &w, &h);
    const std::vector<COLORREF> reference = harness::ReadWindowPixels(wide, &ww, &wh);
    ASSERT_EQ(cell.width, w);
    // The ink of the text in the wide label, and where it must stand in the readout.
    int first = ww, last = -1;
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x)
        if (reference[static_cast<size_t>(y) * ww + x] != RGB(255, 255, 255)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    ASSERT_LE(last - first + 1, w) << text << ": wider than the readout in this font";
    int shownFirst = w, shownLast = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (shown[static_cast<size_t>(y) * w + x] != RGB(255, 255, 255)) {
          shownFirst = std::min(shownFirst, x);
          shownLast = std::max(shownLast, x);
        }
    EXPECT_GE(shownFirst, 2) << text << ": no margin on the left";
    EXPECT_LE(shownLast, w - 3) << text << ": no margin on the right";
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = first; x <= last; ++x) {
        const int at = x - first + shownFirst;
        if (at >= w ||
            shown[static_cast<size_t>(y) * w + at] != reference[static_cast<size_t>(y) * ww + x])
          ++differing;
      }
    EXPECT_EQ(0, differing) << text << ": cut in the readout";
  }
  parent.Clear();
  DeleteObject(font);
}

}  // namespace
