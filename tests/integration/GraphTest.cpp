// Our filter in the system's Filter Graph Manager, between its WAVE Parser and its Sample
// Grabber and Null Renderer.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <medparam.h>
#include <mmreg.h>
#include "tests/support/Server.h"
#include "tests/integration/SystemGraph.h"

namespace {

const double kRate = 44100;

class GraphTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  void TearDown() override {
    for (const std::string& f : m_files) DeleteFileA(f.c_str());
    CoUninitialize();
  }
  std::string Pcm16File(const std::vector<INT16>& samples) {
    std::string path = TempFile("graph");
    m_files.push_back(path);
    EXPECT_TRUE(WriteWav(path, WAVE_FORMAT_PCM, 2, 44100, 16, samples.data(),
                         static_cast<DWORD>(samples.size() * 2)));
    return path;
  }
  std::string FloatFile(int frames) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2, 0.25f);
    std::string path = TempFile("float");
    m_files.push_back(path);
    EXPECT_TRUE(WriteWav(path, WAVE_FORMAT_EXTENSIBLE, 2, 44100, 32, samples.data(),
                         static_cast<DWORD>(samples.size() * 4)));
    return path;
  }
  std::vector<std::string> m_files;
};

std::vector<INT16> AsPcm16(const std::vector<BYTE>& bytes) {
  std::vector<INT16> s(bytes.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// Largest difference in LSB, and the first index where it exceeds tolerance (or -1).
int FirstMismatch(const std::vector<INT16>& got, const std::vector<INT16>& want, int tolerance) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i)
    if (std::abs(got[i] - want[i]) > tolerance) return static_cast<int>(i);
  return -1;
}

TEST_F(GraphTest, Pcm16StereoRunsToCompletionWithTheEffectApplied) {
  const std::vector<INT16> input = MakeStereoSignal(88200, kRate);
  SystemGraph g;
  ASSERT_HR(S_OK, g.Build(Pcm16File(input)));
  ASSERT_HR(S_OK, g.RunToCompletion(10000));
  g.control->Stop();

  std::vector<INT16> got = AsPcm16(g.collector.data);
  ASSERT_EQ(input.size(), got.size());
  // The model uses the same formulas in double precision; the engine's sine and cosine
  // agree with the C library's to the last bit, so only a float rounding that lands on a
  // 16-bit boundary can differ: at most 1 LSB.
  const std::vector<INT16> want = ExpectedDefaultOutput(input, kRate);
  int bad = FirstMismatch(got, want, 1);
  EXPECT_EQ(-1, bad) << "sample " << bad << ": got " << got[bad] << ", expected " << want[bad];
  EXPECT_NE(0, std::memcmp(got.data(), input.data(), input.size() * 2)) << "output equals input";
}

TEST_F(GraphTest, FloatFileFromTheWaveParserIsRefusedCleanly) {
  SystemGraph g;
  ASSERT_HR(S_OK, g.Build(FloatFile(4410), false));
  IPin* out = PinOf(g.parser, PINDIR_OUTPUT);
  IPin* in = PinOf(g.effect, PINDIR_INPUT);
  ASSERT_TRUE(out && in);

  // The parser offers the file as WAVE_FORMAT_EXTENSIBLE.
  IEnumMediaTypes* types = nullptr;
  ASSERT_HR(S_OK, out->EnumMediaTypes(&types));
  AM_MEDIA_TYPE* mt = nullptr;
  ASSERT_HR(S_OK, types->Next(1, &mt, nullptr));
  ASSERT_GE(mt->cbFormat, 16u);
  EXPECT_EQ(WAVE_FORMAT_EXTENSIBLE, reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat)->wFormatTag);
  EXPECT_HR(S_FALSE, in->QueryAccept(mt));
  CoTaskMemFree(mt->pbFormat);
  if (mt->pUnk) mt->pUnk->Release();
  CoTaskMemFree(mt);
  types->Release();

  HRESULT hr = g.graph->ConnectDirect(out, in, nullptr);
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  IPin* peer = reinterpret_cast<IPin*>(1);
  EXPECT_HR(VFW_E_NOT_CONNECTED, in->ConnectedTo(&peer));
  EXPECT_EQ(nullptr, peer);
  out->Release();
  in->Release();
}

TEST_F(GraphTest, RepeatedRunPauseStopAndFlushGiveTheSameOutputEachTime) {
  const std::vector<INT16> input = MakeStereoSignal(44100, kRate);
  SystemGraph g;
  ASSERT_HR(S_OK, g.Build(Pcm16File(input)));
  const std::vector<INT16> want = ExpectedDefaultOutput(input, kRate);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      // Run, pause and seek while paused (a flush through every filter), then stop.
      ASSERT_TRUE(SUCCEEDED(g.control->Run()));
      ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
      ASSERT_HR(S_OK, g.SeekToStart());
      ASSERT_HR(S_OK, g.control->Stop());
      ASSERT_HR(S_OK, g.SeekToStart());
    }
    g.collector.Clear();
    ASSERT_HR(S_OK, g.RunToCompletion(10000));
    ASSERT_HR(S_OK, g.control->Pause());
    ASSERT_HR(S_OK, g.control->Stop());
    // Streaming restarts from a fresh engine state each time it leaves the stopped state.
    std::vector<INT16> got = AsPcm16(g.collector.data);
    ASSERT_EQ(input.size(), got.size());
    int bad = FirstMismatch(got, want, 1);
    EXPECT_EQ(-1, bad) << "sample " << bad;
  }
}

TEST_F(GraphTest, AutomationSegmentTakesEffectFromTheFirstMediaSampleAtItsStart) {
  const std::vector<INT16> input = MakeStereoSignal(44100, kRate);
  SystemGraph g;
  ASSERT_HR(S_OK, g.Build(Pcm16File(input)));
  // "Mix" jumps to 0 (dry: the 16-bit output equals the input) at frame 17640 = 0.4 s.
  IMediaParams* params = nullptr;
  ASSERT_HR(S_OK, g.effect->QueryInterface(IID_IMediaParams, reinterpret_cast<void**>(&params)));
  MP_ENVELOPE_SEGMENT segment = {};
  segment.rtStart = 4000000;
  segment.rtEnd = 100000000;
  segment.valStart = segment.valEnd = 0.0f;
  segment.iCurve = MP_CURVE_JUMP;
  ASSERT_HR(S_OK, params->AddEnvelope(13, 1, &segment));
  params->Release();

  ASSERT_HR(S_OK, g.RunToCompletion(10000));
  g.control->Stop();
  std::vector<INT16> got = AsPcm16(g.collector.data);
  ASSERT_EQ(input.size(), got.size());

  // Automation is taken at each media sample's first frame: every sample starting at or
  // after frame 17640 is dry, every sample starting before it is wet.
  size_t frame = 0;
  int drySamples = 0;
  for (long bytes : g.collector.lengths) {
    const size_t frames = static_cast<size_t>(bytes) / 4;
    const bool same = std::memcmp(&got[frame * 2], &input[frame * 2], frames * 4) == 0;
    if (frame >= 17640) {
      EXPECT_TRUE(same) << "sample at frame " << frame << " should be dry";
      ++drySamples;
    } else {
      EXPECT_FALSE(same) << "sample at frame " << frame << " should be wet";
    }
    frame += frames;
  }
  EXPECT_GT(drySamples, 0);
}

}  // namespace
