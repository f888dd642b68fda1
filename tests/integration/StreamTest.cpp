// The filter's audio path driven sample by sample: accepted types, the format copy,
// in-place processing, stream positions for automation, idle state and notifications.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <dshow.h>
#include <medparam.h>
#include <uuids.h>
#include "IQvPlugInProp.h"
#include "kvGuids.h"
#include "tests/support/Server.h"
#include "tests/support/TestFilters.h"

namespace {

// The kit's source → our filter → the recording sink, connected directly (no graph).
class StreamTest : public ::testing::Test, protected TestChain {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IBaseFilter* created = nullptr;
    ASSERT_HR(S_OK, CreateFilter(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&created)));
    // Two more interfaces of the same filter are kept for the whole test: one reads and sets
    // values directly, the other adds automation.
    created->QueryInterface(IID_IQvPlugInProp, reinterpret_cast<void**>(&prop));
    created->QueryInterface(IID_IMediaParams, reinterpret_cast<void**>(&params));
    ASSERT_HR(S_OK, Attach(created));
  }
  void TearDown() override {
    // The pointer is copied before Detach, because it is still needed for the last Release. The
    // two extra interfaces go before it, so a final count of 0 proves that nothing in the chain
    // still holds the filter.
    IBaseFilter* created = effect;
    Detach();
    params->Release();
    prop->Release();
    EXPECT_EQ(0u, created->Release());
    CoUninitialize();
  }
  HRESULT Connect(WORD tag, WORD channels, DWORD rate, WORD bits, WORD blockAlign = 0) {
    MakeAudioType(&source->Pin()->offered, tag, channels, rate, bits, blockAlign);
    return TestChain::Connect();
  }
  HRESULT Start() { return TestChain::Run(); }
  // Pushes stereo 16-bit frames of the constant value 1000, at 4 bytes a frame, so 512 frames are
  // 2048 bytes. With timed false the sample carries no start time and start is ignored.
  HRESULT Push16(int frames, bool discontinuity, REFERENCE_TIME start, bool timed = true) {
    std::vector<INT16> pcm(static_cast<size_t>(frames) * 2, 1000);
    return source->Push(pcm.data(), frames * 4, discontinuity, timed ? &start : nullptr, nullptr);
  }
  // A linear "LowFreq" segment from 0.0 at time 0 to end at time span (100-ns units).
  void AutomateLowFreq(float end, REFERENCE_TIME spanStart, REFERENCE_TIME spanEnd) {
    MP_ENVELOPE_SEGMENT seg = {};
    seg.rtStart = spanStart;
    seg.rtEnd = spanEnd;
    seg.valStart = 0.0f;
    seg.valEnd = end;
    seg.iCurve = MP_CURVE_LINEAR;
    // The arguments are the parameter index, 2, and the number of segments, 1. A failure here ends
    // only this helper; the calling test goes on.
    ASSERT_HR(S_OK, params->AddEnvelope(2, 1, &seg));
  }
  // The stream position is not readable from outside. The tests infer it from the value that
  // automation gave this parameter for the last sample.
  int LowFreq() {
    int v = 0;
    prop->GetLowFreq(&v);
    return v;
  }

  IQvPlugInProp* prop = nullptr;
  IMediaParams* params = nullptr;
};

// The format length matters as well as the fields: 16 bytes, a PCM header without cbSize, is
// accepted, while 14 bytes is too short to hold the bit depth and is refused.
TEST_F(StreamTest, AcceptsExactlyTheListedFormats) {
  struct Case {
    WORD tag, channels, bits;
    ULONG formatBytes;
    HRESULT expected;
  } cases[] = {
      {WAVE_FORMAT_PCM, 1, 16, 18, S_OK},           {WAVE_FORMAT_PCM, 2, 16, 16, S_OK},
      {WAVE_FORMAT_IEEE_FLOAT, 1, 32, 18, S_OK},    {WAVE_FORMAT_IEEE_FLOAT, 2, 32, 18, S_OK},
      {WAVE_FORMAT_IEEE_FLOAT, 2, 64, 18, S_OK},    {WAVE_FORMAT_IEEE_FLOAT, 1, 64, 18, S_OK},
      {WAVE_FORMAT_PCM, 2, 24, 18, S_FALSE},        {WAVE_FORMAT_PCM, 2, 8, 18, S_FALSE},
      {WAVE_FORMAT_PCM, 2, 32, 18, S_FALSE},        {WAVE_FORMAT_PCM, 3, 16, 18, S_FALSE},
      {WAVE_FORMAT_PCM, 0, 16, 18, S_FALSE},        {WAVE_FORMAT_PCM, 2, 16, 14, S_FALSE},
      {WAVE_FORMAT_IEEE_FLOAT, 2, 16, 18, S_FALSE}, {WAVE_FORMAT_EXTENSIBLE, 2, 32, 18, S_FALSE},
  };
  for (const Case& c : cases) {
    CMediaType mt;
    MakeAudioType(&mt, c.tag, c.channels, 44100, c.bits, 0, c.formatBytes);
    EXPECT_HR(c.expected, input->QueryAccept(&mt))
        << "tag " << c.tag << " ch " << c.channels << " bits " << c.bits << " bytes "
        << c.formatBytes;
    // The output pin must give the same answer as the input, since the data is processed in place
    // and cannot change format between them.
    EXPECT_HR(c.expected, output->QueryAccept(&mt));
  }
  CMediaType mt;
  MakeAudioType(&mt, WAVE_FORMAT_PCM, 2, 44100, 16);
  mt.majortype = MEDIATYPE_Video;
  EXPECT_HR(S_FALSE, input->QueryAccept(&mt));
  // The type is built afresh so that compression is the only thing wrong with it, not the video
  // major type set above.
  MakeAudioType(&mt, WAVE_FORMAT_PCM, 2, 44100, 16);
  mt.bTemporalCompression = TRUE;
  EXPECT_HR(S_FALSE, input->QueryAccept(&mt));
  // Refused on connection, leaving both pins unconnected.
  EXPECT_TRUE(FAILED(Connect(WAVE_FORMAT_PCM, 2, 44100, 24)));
  IPin* peer = nullptr;
  EXPECT_HR(VFW_E_NOT_CONNECTED, input->ConnectedTo(&peer));
}

TEST_F(StreamTest, FormatCopyRecomputesBlockAlignment) {
  // The offered block alignment of 3 is wrong on purpose. The filter's copy must hold 2 channels ×
  // 16 bits / 8 = 4, and from that 4 × 22050 = 88200 bytes a second.
  ASSERT_HR(S_OK, Connect(WAVE_FORMAT_PCM, 2, 22050, 16, 3));
  WAVEFORMATEX wf = {};
  ASSERT_HR(S_OK, prop->GetFormat(&wf));
  EXPECT_EQ(WAVE_FORMAT_PCM, wf.wFormatTag);
  EXPECT_EQ(2, wf.nChannels);
  EXPECT_EQ(22050u, wf.nSamplesPerSec);
  EXPECT_EQ(16, wf.wBitsPerSample);
  EXPECT_EQ(4, wf.nBlockAlign);
  EXPECT_EQ(4u * 22050, wf.nAvgBytesPerSec);
  EXPECT_EQ(0, wf.cbSize);
}

TEST_F(StreamTest, SampleIsProcessedInPlaceAndCutToWholeFrames) {
  ASSERT_HR(S_OK, Connect(WAVE_FORMAT_PCM, 2, 44100, 16));
  ASSERT_HR(S_OK, Start());
  const INT16 pcm[5] = {100, -100, 200, -200, 7};
  IMediaSample* pushed = nullptr;
  REFERENCE_TIME t = 0;
  // Ten bytes are two whole 4-byte frames and half of a third, so the sample that arrives
  // downstream must be 8 bytes long.
  ASSERT_HR(S_OK, source->Push(pcm, 10, true, &t, nullptr, &pushed));
  ASSERT_EQ(1u, sink->Pin()->samples.size());
  EXPECT_EQ(pushed, sink->Pin()->samples[0]);  // the same sample object, handed on
  EXPECT_EQ(8, sink->Pin()->lengths[0]);
  // With "Mix" 0 the 16-bit output equals the input exactly.
  prop->SetMix(0, FALSE);
  ASSERT_HR(S_OK, source->Push(pcm, 8, false, nullptr, nullptr));
  // The sink has gathered 8 bytes from each push, so the second sample begins at byte 8. Only that
  // one is compared, because the first was processed with the default mix.
  ASSERT_EQ(16u, sink->Pin()->data.size());
  EXPECT_EQ(0, std::memcmp(pcm, sink->Pin()->data.data() + 8, 8));
}

TEST_F(StreamTest, DiscontinuitySetsThePositionAndLaterSamplesCountFrames) {
  ASSERT_HR(S_OK, Connect(WAVE_FORMAT_PCM, 2, 44100, 16));
  AutomateLowFreq(0.37f, 0, 100000000);  // 0.0 at 0 s to 0.37 at 10 s
  ASSERT_HR(S_OK, Start());
  // LowFreq at a stream position p: floor(0.37 × (p / 44100) / 10 × 3900 + 100 + 0.5).
  auto expected = [](double frames) {
    // At 44100 frames, one second, this gives 0.037 × 3900 + 100.5 = 244.8, so 244. The later
    // positions 44612 and 45124 give 246 and 248, far enough apart to tell one sample's advance
    // from none.
    return static_cast<int>(std::floor(0.37 * (frames / 44100) / 10 * 3900 + 100.5));
  };
  ASSERT_HR(S_OK, Push16(512, true, 10000000));  // 1 s
  EXPECT_EQ(expected(44100), LowFreq());
  // The position is the first sample's 44100 plus its 512 frames. Had the 3 s stamp been read, the
  // value would be 533.
  ASSERT_HR(S_OK, Push16(512, false, 30000000));  // its time stamp is not read
  EXPECT_EQ(expected(44612), LowFreq());
  // Without a time there is nothing to set the position from, so counting goes on: 44612 + 512 =
  // 45124.
  ASSERT_HR(S_OK, Push16(512, true, 0, false));  // a discontinuity without a time
  EXPECT_EQ(expected(45124), LowFreq());
}

TEST_F(StreamTest, PositionFarFromZeroDoesNotOverflow) {
  // 9e17 × 44100 does not fit in 64 bits; the position, 3 969 000 000 000 000 frames, does.
  const REFERENCE_TIME distant = 900000000000000000LL;
  ASSERT_HR(S_OK, Connect(WAVE_FORMAT_PCM, 2, 44100, 16));
  // Linear over ±10 s around it, reaching 1000.25 / 3900 of the range at the middle.
  MP_ENVELOPE_SEGMENT seg = {};
  seg.rtStart = distant - 100000000;
  seg.rtEnd = distant + 100000000;
  seg.valStart = 0.0f;
  // Half of this is reached in the middle, which gives 1000.25 + 100 = 1100.25, rounded to 1100.
  // The value climbs about 100 a second, so a position off by even 10 ms late would read 1101.
  seg.valEnd = static_cast<float>(2 * 1000.25 / 3900);
  seg.iCurve = MP_CURVE_LINEAR;
  ASSERT_HR(S_OK, params->AddEnvelope(2, 1, &seg));
  ASSERT_HR(S_OK, Start());
  ASSERT_HR(S_OK, Push16(64, true, distant));
  EXPECT_EQ(1100, LowFreq());
}

TEST_F(StreamTest, ZeroSampleRateKeepsThePositionAtZero) {
  ASSERT_HR(S_OK, Connect(WAVE_FORMAT_PCM, 2, 0, 16));
  AutomateLowFreq(0.37f, 0, 100000000);
  ASSERT_HR(S_OK, Start());
  ASSERT_HR(S_OK, Push16(64, true, 10000000));
  // 100 is the value at the very start of the segment. A position of 1 s would have given 244.
  EXPECT_EQ(100, LowFreq());
  ASSERT_EQ(1u, sink->Pin()->lengths.size());
  // The audio still passes at full length: 64 frames × 4 bytes.
  EXPECT_EQ(256, sink->Pin()->lengths[0]);
}

TEST_F(StreamTest, IdleUntilTheFirstSampleAfterEachStart) {
  EXPECT_TRUE(prop->IsIdle());
  ASSERT_HR(S_OK, Connect(WAVE_FORMAT_IEEE_FLOAT, 1, 48000, 32));
  ASSERT_HR(S_OK, Start());
  EXPECT_TRUE(prop->IsIdle());
  float frame[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  ASSERT_HR(S_OK, source->Push(frame, sizeof(frame), true, nullptr, nullptr));
  EXPECT_FALSE(prop->IsIdle());
  ASSERT_HR(S_OK, Stop());
  // Stopping does not bring the idle state back; the next start does. An editor can thus still see
  // that the last run carried audio.
  EXPECT_FALSE(prop->IsIdle());
  ASSERT_HR(S_OK, Start());
  EXPECT_TRUE(prop->IsIdle());
}

TEST_F(StreamTest, SettingEachPinsTypePostsItsCodeToTheEditorWindow) {
  HWND window =
      CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  ASSERT_HR(S_OK, prop->SetNotifyWindow(window, 32700));
  MakeAudioType(&source->Pin()->offered, WAVE_FORMAT_PCM, 2, 44100, 16);
  // The pins are joined one by one, input first, so the order of the posted messages is known.
  ASSERT_HR(S_OK, source->Pin()->Connect(input, nullptr));
  ASSERT_HR(S_OK, output->Connect(sink->Pin(), nullptr));
  std::vector<WPARAM> posted;
  MSG msg;
  // The filter posts its messages instead of sending them, so they wait in this thread's queue.
  // PeekMessage takes them without blocking when none is left.
  while (PeekMessageA(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    posted.push_back(msg.wParam);
  ASSERT_EQ(2u, posted.size());
  // The low word is the code given to SetNotifyWindow, and the high word tells which pin's type
  // was set.
  EXPECT_EQ(MAKEWPARAM(32700, 0), posted[0]);  // input pin
  EXPECT_EQ(MAKEWPARAM(32700, 1), posted[1]);  // output pin
  prop->SetNotifyWindow(window, 0);
  DestroyWindow(window);
}

}  // namespace
