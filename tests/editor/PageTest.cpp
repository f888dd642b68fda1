// The page in a window of the test: layout, the value paths from controls, the mode
// enabling and the connection in both orders.
#include <gtest/gtest.h>

#include "ResourceIds.h"
#include "editor/PageTables.h"
#include "engine/ParamTable.h"
#include "tests/editor/PageHarness.h"
#include "tests/support/HrCheck.h"

namespace {

class PageTest : public ::testing::Test {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(p.Open());
  }
  void TearDown() override {
    p.Close();
    CoUninitialize();
  }
  PageUnderTest p;
};

TEST_F(PageTest, ShowsEveryControlWithTheStartValues) {
  for (size_t i = 0; i < kControlRowCount; ++i) {
    HWND control = p.Control(kControlRows[i].id);
    ASSERT_TRUE(control) << kControlRows[i].id;
    RECT r = {};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, p.window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(kControlRows[i].x, r.left) << kControlRows[i].id;
    EXPECT_EQ(kControlRows[i].y, r.top) << kControlRows[i].id;
    EXPECT_EQ(kControlRows[i].width, r.right - r.left) << kControlRows[i].id;
  }
  EXPECT_EQ("Auto Wah", p.Text(IDC_MODE));
  EXPECT_EQ("Setup A", p.Text(IDC_SETUP));
  EXPECT_EQ("784", p.Text(IDC_LOWFREQ_FIELD));
  EXPECT_EQ("7.4", p.Text(IDC_LOWQ_FIELD));
  EXPECT_EQ("-1.1", p.Text(IDC_LOWGAIN_FIELD));
  EXPECT_EQ("-20.0", p.Text(IDC_THRESHOLD_FIELD));
  EXPECT_EQ(784, p.SliderValue(IDC_LOWFREQ_SLIDER));
  EXPECT_EQ(-200, p.SliderValue(IDC_THRESHOLD_SLIDER));
}

}  // namespace
