// The automation object inside the engine: what the engine reads block by block, and
// how a capture from the editor holds the user's value against an active segment.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AutomationTestSupport.h"
#include "Segment.h"

namespace {

constexpr DWORD kBlockFrames = 4410;  // 0.1 s at 44 100 Hz

template <typename Face>
Face* Query(IUnknown* unknown, REFIID riid) {
  void* face = nullptr;
  EXPECT_EQ(S_OK, unknown->QueryInterface(riid, &face));
  return static_cast<Face*>(face);
}

class EngineAutomationTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, hr);
    ASSERT_NE(nullptr, filter.MediaParams());
    const ParamBlock initial = {
        {1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100}};
    ASSERT_EQ(S_OK, filter.SetAllParams(&initial));
    params = Query<IMediaParams>(&filter, __uuidof(IMediaParams));
    IMediaParamsSetUICallback* set =
        Query<IMediaParamsSetUICallback>(&filter, IID_IMediaParamsSetUICallback);
    set->SetUICallback(&host);
    set->Release();
    format = FloatStereo44100();
    samples.assign(kBlockFrames * 2, 0.25f);
  }
  void TearDown() override {
    if (params != nullptr) params->Release();
  }
  // One media sample, as the filter's Transform handles it.
  int WahAfterBlock(LONGLONG position) {
    filter.MediaParams()->UpdateToPosition(position);
    EXPECT_EQ(S_OK, filter.ProcessFloat(samples.data(), kBlockFrames));
    int wah = -1;
    filter.GetWah(&wah);
    return wah;
  }

  FakeHostCallback host;
  HRESULT hr = S_OK;
  TestFilter filter{&hr};
  IMediaParams* params = nullptr;
  WAVEFORMATEX format;
  std::vector<float> samples;
};

TEST_F(EngineAutomationTest, CaptureHoldsTheUsersValueUntilItEnds) {
  for (DWORD i = 0; i < 14; ++i) EXPECT_FALSE(filter.MediaParams()->Envelope(i).IsCapturing()) << i;
  EXPECT_EQ(0.5f, filter.MediaParams()->CurrentValue(1));

  // "Wah" from 0 to 100 % over ten seconds: block k (at k / 10 s) reads k %.
  MP_ENVELOPE_SEGMENT ramp = {0, 10 * kSecond, 0.0f, 1.0f, MP_CURVE_LINEAR, 0};
  ASSERT_EQ(S_OK, params->AddEnvelope(1, 1, &ramp));
  ASSERT_EQ(S_OK, filter.StartStream(&format));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(k, WahAfterBlock(k * kBlockFrames)) << "block " << k;

  const int begins = host.begins, changes = host.changes, ends = host.ends;
  ASSERT_EQ(S_OK, filter.SetWah(80, TRUE));  // the user grabs the slider
  EXPECT_EQ(begins + 1, host.begins);
  EXPECT_EQ(changes + 1, host.changes);
  EXPECT_EQ((std::vector<DWORD>{1}), host.lastIndexes);
  EXPECT_EQ((std::vector<MP_DATA>{0.8f}), host.lastValues);
  for (int k = 10; k < 15; ++k) EXPECT_EQ(80, WahAfterBlock(k * kBlockFrames)) << "block " << k;
  ASSERT_EQ(S_OK, filter.SetWah(85, TRUE));  // still dragging: no second begin
  EXPECT_EQ(begins + 1, host.begins);
  EXPECT_EQ(changes + 2, host.changes);
  for (int k = 15; k < 20; ++k) EXPECT_EQ(85, WahAfterBlock(k * kBlockFrames)) << "block " << k;

  ASSERT_EQ(S_OK, filter.EndCapture());  // the editor's timer: released
  EXPECT_EQ(ends + 1, host.ends);
  EXPECT_FALSE(filter.MediaParams()->Envelope(1).IsCapturing());
  int wah = -1;
  filter.GetWah(&wah);
  EXPECT_EQ(85, wah);  // nothing moves between blocks
  EXPECT_EQ(20, WahAfterBlock(20 * kBlockFrames));
  EXPECT_EQ(21, WahAfterBlock(21 * kBlockFrames));
}

TEST_F(EngineAutomationTest, HostValuesReachTheEngineAtTheNextBlock) {
  ASSERT_EQ(S_OK, filter.StartStream(&format));
  filter.QueryChanged();  // takes the changes of the initial values
  filter.SetChanged(FALSE);
  EXPECT_EQ(S_FALSE, filter.QueryChanged());
  ASSERT_EQ(S_OK, params->SetParam(13, 0.42f));
  int mix = -1;
  filter.GetMix(&mix);
  EXPECT_EQ(100, mix);
  EXPECT_EQ(S_OK, filter.QueryChanged());  // the editor learns of the host's change
  filter.SetChanged(FALSE);
  WahAfterBlock(0);
  filter.GetMix(&mix);
  EXPECT_EQ(42, mix);
}

TEST(EngineAutomationLifetime, FilterReleasesTheObjectAndHostReferencesKeepIt) {
  FakeHostCallback host;
  IMediaParams* kept = nullptr;
  {
    HRESULT hr = S_OK;
    TestFilter filter(&hr);
    ASSERT_EQ(S_OK, hr);
    kept = Query<IMediaParams>(&filter, __uuidof(IMediaParams));
    IMediaParamsSetUICallback* set =
        Query<IMediaParamsSetUICallback>(&filter, IID_IMediaParamsSetUICallback);
    set->SetUICallback(&host);
    set->Release();
  }
  EXPECT_EQ(2, host.refs);  // the object outlives the filter while the host holds it
  MP_DATA v = 0.0f;
  EXPECT_EQ(S_OK, kept->GetParam(1, &v));
  // With the filter gone, only the object's own identity is left to hand out.
  void* face = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, kept->QueryInterface(IID_IQvPlugInProp, &face));
  EXPECT_EQ(nullptr, face);
  IUnknown* self = nullptr;
  ASSERT_EQ(S_OK, kept->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self)));
  self->Release();
  EXPECT_EQ(0u, kept->Release());
  EXPECT_EQ(1, host.refs);
}

}  // namespace
