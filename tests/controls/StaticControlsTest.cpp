// Clicks on the label and the two image classes, as the parent sees them.
#include <gtest/gtest.h>
#include <windows.h>

#include "controls/StaticControls.h"
#include "tests/controls-b/TestParent.h"

namespace {

TEST(StaticControlsTest, ClicksReachTheParentOnlyFromClassesThatReportThem) {
  TestParent parent;
  HWND label = parent.Create("kv:StaticText", 0x101, 10026, 10, 10, 52, 11);
  HWND image = parent.Create("kv:StaticImage", 0, 2001, 10, 30, 20, 20);
  HWND noHit = parent.Create("kv:StaticNoHitImage", 0, 2002, 40, 30, 20, 20);
  const LPARAM at = MAKELPARAM(3, 4);
  for (UINT click : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
    SCOPED_TRACE(click);
    for (HWND control : {label, image, noHit}) SendMessageA(control, click, MK_LBUTTON, at);
    const std::vector<Notice> notices = parent.TakeNotices();
    ASSERT_EQ(2u, notices.size());
    EXPECT_EQ(static_cast<UINT>(WM_COMMAND), notices[0].message);
    EXPECT_EQ(static_cast<WPARAM>(10026), notices[0].wParam);  // code 0
    EXPECT_EQ(reinterpret_cast<LPARAM>(label), notices[0].lParam);
    EXPECT_EQ(static_cast<UINT>(IMGN_CLICK), notices[1].message);
    EXPECT_EQ(static_cast<WPARAM>(2001), notices[1].wParam);
    EXPECT_EQ(at, notices[1].lParam);
  }
}

// The label copies the page background under itself and draws its text in black.
TEST(StaticControlsTest, LabelDrawsTextOverThePageBackground) {
  TestParent parent;
  const COLORREF page = RGB(40, 90, 160);
  parent.FillBackground(page);

  HWND label = parent.Create("kv:StaticText", 0x101, 10026, 30, 40, 60, 16);
  SetWindowTextA(label, "-Inf  -Inf");
  UpdateWindow(label);
  int w = 0, h = 0;
  const std::vector<COLORREF> pixels = ReadWindowPixels(label, &w, &h);
  int black = 0, background = 0;
  for (COLORREF c : pixels) {
    if (c == RGB(0, 0, 0)) ++black;
    if (c == page) ++background;
  }
  EXPECT_EQ(page, pixels[0]);
  EXPECT_GT(black, 10);
  EXPECT_GT(background, w * h / 2);
}

}  // namespace
