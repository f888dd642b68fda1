// Clicks on the label and the two image classes, as the parent sees them.
#include <gtest/gtest.h>
#include <windows.h>

#include "controls/StaticControls.h"
#include "tests/controls/ControlHarness.h"

namespace {

// Sends clicks to a label and two image controls and checks what the shared parent records, then
// reads a label's pixels back to check how it is drawn. The fixture clears the parent before and
// after each test, so controls and notes do not carry over.
class StaticControlsTest : public ::testing::Test {
protected:
  void SetUp() override { parent.Clear(); }
  void TearDown() override { parent.Clear(); }

  harness::Parent& parent = harness::Parent::Shared();
};

TEST_F(StaticControlsTest, ClicksReachTheParentOnlyFromClassesThatReportThem) {
  HWND label = parent.Create("kv:StaticText", 10026, 10, 10, 52, 11, 0x101);
  HWND image = parent.Create("kv:StaticImage", 2001, 10, 30, 20, 20);
  HWND noHit = parent.Create("kv:StaticNoHitImage", 2002, 40, 30, 20, 20);
  const LPARAM at = MAKELPARAM(3, 4);
  for (UINT click : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
    SCOPED_TRACE(click);
    for (HWND control : {label, image, noHit}) SendMessageA(control, click, MK_LBUTTON, at);
    // Taking the notes also has to empty the list, as the second round again expects exactly two.
    // Their order follows the order of sending: label, then image.
    const std::vector<harness::Note> notices = parent.TakeNotes();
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
TEST_F(StaticControlsTest, LabelDrawsTextOverThePageBackground) {
  const COLORREF page = RGB(40, 90, 160);
  // Filled before the label exists, so its first paint already finds this colour.
  parent.FillBackground(page);

  HWND label = parent.Create("kv:StaticText", 10026, 30, 40, 60, 16, 0x101);
  SetWindowTextA(label, "-Inf  -Inf");
  UpdateWindow(label);
  int w = 0, h = 0;
  const std::vector<COLORREF> pixels = harness::ReadWindowPixels(label, &w, &h);
  int black = 0, background = 0;
  for (COLORREF c : pixels) {
    if (c == RGB(0, 0, 0)) ++black;
    if (c == page) ++background;
  }
  EXPECT_EQ(page, pixels[0]);
  EXPECT_GT(black, 10);
  // More than half of the 60 x 16 = 960 pixels must show the page colour, which a label that
  // filled its own box would fail.
  EXPECT_GT(background, w * h / 2);
}

}  // namespace
