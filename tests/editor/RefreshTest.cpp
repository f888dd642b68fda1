// The refresh tick with audio flowing: clip lights, peak readout, input meters,
// automation shown while stopped and while running, and the host's capture calls.
#include <gtest/gtest.h>

#include <medparam.h>
#include <string>
#include <vector>

#include "HostInterfaces.h"
#include "ResourceIds.h"
#include "controls/Meter.h"
#include "controls/Slider.h"
#include "engine/ParamTable.h"
#include "tests/support/PageHarness.h"
#include "tests/editor/RecordingCallback.h"
#include "tests/support/Server.h"
#include "tests/support/TestFilters.h"
#include "tests/support/HrCheck.h"

namespace {

// The page's filter between the kit's source and the recording sink.
class RefreshTest : public ::testing::Test, protected TestChain {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(p.Open());
    ASSERT_HR(S_OK, p.filter->QueryInterface(IID_IMediaParams, reinterpret_cast<void**>(&params)));
    Attach(p.filter);
    MakeAudioType(&source->Pin()->offered, WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    ASSERT_HR(S_OK, Connect());
    PumpMessages(20);  // the format notifications
    p.Tick();
  }
  void TearDown() override {
    Detach();
    params->Release();
    p.Close();
    CoUninitialize();
  }
  void Start() { ASSERT_HR(S_OK, TestChain::Run()); }
  // 64 stereo frames of left, right; one frame (10) may differ.
  void Push(float left, float right, int oddFrame = -1, float oddLeft = 0, float oddRight = 0) {
    std::vector<float> frames(128);
    for (int i = 0; i < 64; ++i) {
      frames[2 * i] = i == oddFrame ? oddLeft : left;
      frames[2 * i + 1] = i == oddFrame ? oddRight : right;
    }
    ASSERT_HR(S_OK, source->Push(frames.data(), static_cast<long>(frames.size() * sizeof(float)),
                                 false, nullptr, nullptr));
  }
  // The centre pixel of what a clip light shows, and of the DLL's LED bitmap id.
  static COLORREF CentreOf(HBITMAP bitmap) {
    if (!bitmap) return CLR_INVALID;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF colour = GetPixel(dc, 6, 4);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
  }
  COLORREF Light(int id) const {
    return CentreOf(
        reinterpret_cast<HBITMAP>(SendMessageA(p.Control(id), STM_GETIMAGE, IMAGE_BITMAP, 0)));
  }
  static COLORREF Led(int id) {
    HBITMAP bitmap = LoadBitmapA(TheServer().module, MAKEINTRESOURCEA(id));
    const COLORREF colour = CentreOf(bitmap);
    DeleteObject(bitmap);
    return colour;
  }
  int MeterPeak(int id) const {
    int peak = 0;
    SendMessageA(p.Control(id), MTRM_GETPEAKS, reinterpret_cast<WPARAM>(&peak), 0);
    return peak;
  }

  PageUnderTest p;
  IMediaParams* params = nullptr;
};

TEST_F(RefreshTest, OneClippedSampleOnChannelTwoLightsOnlyItsLight) {
  const COLORREF off = Led(IDB_LED_OFF), held = Led(IDB_LED_HELD), lit = Led(IDB_LED_LIT);
  // The three colours are what tells the states apart; if two were equal, the checks below would
  // prove nothing.
  ASSERT_NE(off, held);
  ASSERT_NE(held, lit);
  p.SetParam(kParamMix, 0);  // the dry signal: exactly what goes in comes out
  Start();
  // Only frame 10 on the right exceeds full scale, with 1.5; the left stays at 0.1 throughout.
  Push(0.1f, 0.1f, 10, 0.1f, 1.5f);
  // With no further audio, the light stays lit for two ticks and then shows the held state, still
  // there on the fourth.
  const COLORREF expected[] = {lit, lit, held, held};
  for (COLORREF colour : expected) {
    p.Tick();
    EXPECT_EQ(colour, Light(IDC_CLIP_LIGHT_2));
    EXPECT_EQ(off, Light(IDC_CLIP_LIGHT_1));
  }
  // Clicking the light of channel one also clears channel two's; the tick that follows shows the
  // result.
  p.Command(IDC_CLIP_LIGHT_1, STN_CLICKED);
  p.Tick();
  EXPECT_EQ(off, Light(IDC_CLIP_LIGHT_2));
}

TEST_F(RefreshTest, PeakReadoutAndInputMeters) {
  p.SetParam(kParamMix, 0);
  p.SetParam(kParamMode, kModeTriggered);
  Start();  // the meters restart from nothing at all
  p.Tick();
  EXPECT_EQ(kMeterSilence, MeterPeak(IDC_INPUT_METER_LEFT));
  EXPECT_EQ(kMeterSilence, MeterPeak(IDC_INPUT_METER_RIGHT));
  Push(0.0f, 0.0f);
  p.Tick();
  // Expected value first: the peak must be at most -600.
  EXPECT_GE(-600, MeterPeak(IDC_INPUT_METER_LEFT));  // below the meter's scale
  std::string text = p.Text(IDC_PEAK_READOUT);
  EXPECT_EQ(0u, text.find("-Inf")) << text;
  // The left peak opens the text and the right one closes it, so the last "-Inf" must begin four
  // characters before the end.
  EXPECT_EQ(text.size() - 4, text.rfind("-Inf")) << text;

  // 0.5 is 20 * log10(0.5) = -6.02 dB, shown as -6.0, and 1.0 is exactly 0 dB.
  Push(0.5f, 1.0f);
  p.Tick();
  text = p.Text(IDC_PEAK_READOUT);
  EXPECT_EQ(0u, text.find("-6.0")) << text;
  EXPECT_EQ(text.size() - 3, text.rfind("0.0")) << text;
  EXPECT_LT(kMeterSilence, MeterPeak(IDC_INPUT_METER_LEFT));
  // The channels differ, yet both meters report the same peak: they do not show one channel each.
  EXPECT_EQ(MeterPeak(IDC_INPUT_METER_LEFT), MeterPeak(IDC_INPUT_METER_RIGHT));

  p.Command(IDC_PEAK_READOUT, 0);  // a click restarts the readout from silence
  p.Tick();
  text = p.Text(IDC_PEAK_READOUT);
  EXPECT_EQ(0u, text.find("-Inf")) << text;
}

// The page writes the readout only when the peaks change; a window opened anew must
// still get the text of the peaks the engine kept, not the template's.
TEST_F(RefreshTest, ReopenedPageShowsTheKeptPeaks) {
  p.SetParam(kParamMix, 0);
  Start();
  Push(0.5f, 1.0f);
  p.Tick();
  const std::string shown = p.Text(IDC_PEAK_READOUT);
  ASSERT_EQ(0u, shown.find("-6.0")) << shown;
  // Further ticks with unchanged peaks must leave the text alone.
  p.Tick(2);
  EXPECT_EQ(shown, p.Text(IDC_PEAK_READOUT));
  p.Deactivate();
  ASSERT_TRUE(p.Activate());
  p.Tick();
  EXPECT_EQ(shown, p.Text(IDC_PEAK_READOUT));
}

TEST_F(RefreshTest, HostAutomationIsShownWithinOneTickStoppedAndRunning) {
  // The host's values are normalised: 1.0 is the top of the range, 4000, and 0.0 the bottom, 100.
  // No block is processed while stopped, so the tick alone has to bring the value in.
  ASSERT_HR(S_OK, params->SetParam(kParamLowFreq, 1.0f));
  p.Tick();
  EXPECT_EQ("4000", p.Text(IDC_LOWFREQ_FIELD));
  EXPECT_EQ(4000, p.SliderValue(IDC_LOWFREQ_SLIDER));

  Start();
  Push(0.1f, 0.1f);
  p.Tick();
  ASSERT_HR(S_OK, params->SetParam(kParamLowFreq, 0.0f));
  // A block runs between the host's change and the tick and may take the new value first; the tick
  // must still show it.
  Push(0.1f, 0.1f);
  p.Tick();
  EXPECT_EQ("100", p.Text(IDC_LOWFREQ_FIELD));
  ASSERT_HR(S_OK, params->SetParam(kParamMode, 0.0f));
  Push(0.1f, 0.1f);
  p.Tick();
  EXPECT_EQ("Manual", p.Text(IDC_MODE));
}

TEST_F(RefreshTest, SliderGestureReachesTheHostAsOneCaptureEndedByTheTick) {
  RecordingCallback recorder;
  ASSERT_HR(S_OK, recorder.ListenTo(params));
  HWND slider = p.Control(IDC_WAH_SLIDER);
  for (int value : {60, 61, 62})
    SendMessageA(p.window, SLDN_CHANGED, static_cast<WPARAM>(value),
                 reinterpret_cast<LPARAM>(slider));
  const std::vector<std::string> during = {"begin 1", "change 1 0.60", "change 1 0.61",
                                           "change 1 0.62"};
  EXPECT_EQ(during, recorder.calls);
  p.Tick();
  ASSERT_EQ(5u, recorder.calls.size());
  EXPECT_EQ("end 1", recorder.calls[4]);
  p.Tick();
  EXPECT_EQ(5u, recorder.calls.size());
}

}  // namespace
