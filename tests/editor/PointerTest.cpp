// The page driven with real pointer input through xdotool: the X server's events
// reach the controls through Wine as a user's would.
#include <gtest/gtest.h>

#include <medparam.h>
#include <string>

#include "HostInterfaces.h"
#include "ResourceIds.h"
#include "controls/PushButton.h"
#include "controls/Slider.h"
#include "engine/ParamTable.h"
#include "kvGuids.h"
#include "tests/support/PageHarness.h"
#include "tests/editor/RecordingCallback.h"
#include "tests/support/Server.h"
#include "tests/support/HrCheck.h"

namespace {

// Drives an open page with xdotool and checks that the engine, the controls and the host's
// callback agree. The fixture opens a fresh page for each test and closes it afterwards. Gestures
// are aimed at screen coordinates taken from the live windows. The input arrives asynchronously,
// so each gesture is followed by pumping messages until its effect shows, and only then are the
// values compared.
POINT CentreOnScreen(HWND control, int dx = 0, int dy = 0) {
  RECT r = {};
  GetWindowRect(control, &r);
  return POINT{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy};
}

class PointerTest : public ::testing::Test {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A failure here skips the copies below and the test body, but TearDown still runs.
    ASSERT_TRUE(p.Open());
    filter = p.filter;
    engine = p.engine;
    page = p.window;
    SetForegroundWindow(p.parent);
    PumpMessages(300);  // the first ticks and paints
  }
  void TearDown() override {
    // Closing comes before CoUninitialize because the page's COM objects need COM still
    // initialised.
    p.Close();
    CoUninitialize();
  }
  int Param(int index) const { return p.Param(index); }
  std::string Text(int id) const { return p.Text(id); }

  PageUnderTest p;
  // Borrowed from p without a reference of their own, so they are valid only until p.Close().
  IBaseFilter* filter = nullptr;
  IQvPlugInProp* engine = nullptr;
  HWND page = nullptr;
};

TEST_F(PointerTest, ShowsEveryControlVisible) {
  const int ids[] = {IDC_BYPASS,       IDC_UNDO,         IDC_SETUP,
                     IDC_SETUP_MENU,   IDC_RESET,        IDC_PRESETS,
                     IDC_HELP_BUTTON,  IDC_MODE,         IDC_SWEEP_METER,
                     IDC_WAH_FIELD,    IDC_WAH_SLIDER,   IDC_THRESHOLD_SLIDER,
                     IDC_CLIP_LIGHT_1, IDC_CLIP_LIGHT_2, IDC_INPUT_METER_LEFT,
                     IDC_PEAK_READOUT, IDC_MIX_SLIDER};
  for (int id : ids) {
    HWND control = GetDlgItem(page, id);
    ASSERT_TRUE(control) << id;
    EXPECT_TRUE(IsWindowVisible(control)) << id;
  }
  EXPECT_EQ("Auto Wah", Text(IDC_MODE));
  EXPECT_EQ("50", Text(IDC_WAH_FIELD));
}

TEST_F(PointerTest, RealPointerDrivesAButtonTheSliderAndANumberField) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  // A local of the test body, so it detaches from the filter before TearDown closes the page.
  RecordingCallback recorder;
  ASSERT_HR(S_OK, recorder.ListenTo(filter));

  // A click on Bypass lights it.
  EXPECT_EQ(0, RunUnix("xdotool mousemove " + At(CentreOnScreen(GetDlgItem(page, IDC_BYPASS))) +
                       " click 1"));
  PumpMessagesUntil([&] { return engine->GetBypass() != FALSE; }, 3000);
  EXPECT_TRUE(engine->GetBypass());
  EXPECT_TRUE(SendMessageA(GetDlgItem(page, IDC_BYPASS), BTNM_GETCHECK, 0, 0));

  // A drag on the Wah slider's thumb: one capture, ended by the tick after the release.
  HWND slider = GetDlgItem(page, IDC_WAH_SLIDER);
  RECT r = {};
  GetWindowRect(slider, &r);
  // Integer division gives 65, so the press lands 79 pixels from the left edge. This offset
  // ignores the slider's value, so Wah must not have moved yet.
  const int thumbX = r.left + (160 - 29) / 2 + 14;
  const POINT thumb = {thumbX, (r.top + r.bottom) / 2 - 2};
  EXPECT_EQ(0, DragWithPointer(thumb, 8, 0));
  PumpMessagesUntil([&] { return recorder.Count("end") > 0; }, 3000);
  const int wah = Param(kParamWah);
  EXPECT_GT(wah, 50);
  EXPECT_EQ(std::to_string(wah), Text(IDC_WAH_FIELD));
  // Counts everything recorded so far, so it must precede the next drag and also shows that the
  // Bypass click sent no capture.
  EXPECT_TRUE(recorder.OneCaptureOf(1));

  // A drag over the Output field steps its value.
  const int output = Param(kParamOutput);
  EXPECT_EQ(0, DragWithPointer(CentreOnScreen(GetDlgItem(page, IDC_OUTPUT_FIELD)), 0, -6));
  PumpMessagesUntil([&] { return Param(kParamOutput) != output; }, 3000);
  EXPECT_NE(output, Param(kParamOutput));
  char expected[16];
  // The parameter holds tenths: 123 is shown as "12.3".
  snprintf(expected, sizeof(expected), "%d.%d", Param(kParamOutput) / 10, Param(kParamOutput) % 10);
  EXPECT_EQ(expected, Text(IDC_OUTPUT_FIELD));
}

}  // namespace
