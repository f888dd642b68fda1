// The signal path: the engine against an independent model of the formulas, the
// worked numbers of the filter core, the sweep's timing, and the block rules
// (bypass, mix, clipping, meters, mono, formats, 16-bit conversions).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <random>
#include <vector>

#include "tests/support/ReferenceWah.h"
#include "tests/support/TestEngine.h"

using engine_test::MakeFormat;
using engine_test::TestEngine;

namespace {

const double kEps = static_cast<double>(1e-30f);
const double kTwoPi = 6.283185307179586;

// A sweep-friendly setting: wide range, strong resonance, audible gain changes.
int gWide[14] = {0, 70, 300, 50, -60, 3000, 80, 40, 240, 10, 100, -100, 60, 80};

void Apply(TestEngine& engine, const int (&v)[14]) {
  const ParamBlock b = engine_test::BlockOf(v);
  engine.SetAllParams(&b);
}

// The settings applied, then a mono 64-bit float stream at 44100 Hz started.
void StartMono64(TestEngine& engine, const int (&v)[14]) {
  // The engine reads the format record again at each recomputation: it must outlive it.
  static const WAVEFORMATEX kFormat = MakeFormat(3, 1, 44100, 64);
  Apply(engine, v);
  engine.StartStream(&kFormat);
}

// Two tones in bursts that cross the trigger threshold; channel 2 differs.
std::vector<double> TestSignal(int frames, int channels) {
  std::vector<double> x(static_cast<size_t>(frames) * channels);
  for (int n = 0; n < frames; ++n) {
    const double burst = (n / 3000) % 2 == 0 ? 1.0 : 0.05;
    for (int ch = 0; ch < channels; ++ch) {
      const double t = n / 44100.0;
      x[n * channels + ch] = burst * (0.45 * std::sin(kTwoPi * (220 + 110 * ch) * t) +
                                      0.3 * std::sin(kTwoPi * 1375 * t + 0.3 * ch));
    }
  }
  return x;
}

const int kBlockSizes[] = {1024, 1, 333, 0, 4096, 17, 2048};

// Runs engine and model over the same blocks, changing some values after the fourth
// block; returns the largest difference of any output sample.
template <typename Sample>
double CompareWithModel(int mode, int channels, double* worstRelative) {
  TestEngine engine;
  int v[14];
  std::memcpy(v, gWide, sizeof v);
  v[0] = mode;
  Apply(engine, v);
  const WAVEFORMATEX f = MakeFormat(3, static_cast<WORD>(channels), 44100, sizeof(Sample) * 8);
  engine.SetFormat(&f);
  engine.StartStream(&f);
  wah_ref::ReferenceWah model(44100, channels);
  model.Start(v);

  const int total = 30000;
  const std::vector<double> input = TestSignal(total, channels);
  double worst = 0.0;
  *worstRelative = 0.0;
  int done = 0;
  for (int b = 0; done < total; ++b) {
    int n = kBlockSizes[b % 7];
    if (n > total - done) n = total - done;
    std::vector<Sample> samples(input.begin() + done * channels,
                                input.begin() + (done + n) * channels);
    std::vector<double> expected(samples.begin(), samples.end());  // what the engine sees
    if constexpr (std::is_same_v<Sample, float>)
      engine.ProcessFloat(samples.data(), n);
    else
      engine.ProcessDouble(samples.data(), n);
    model.Block(expected.data(), n);
    for (size_t i = 0; i < samples.size(); ++i) {
      const double diff = std::fabs(samples[i] - expected[i]);
      // Float output is rounded: allow its half ulp on top.
      const double rounding = sizeof(Sample) == 4 ? std::fabs(expected[i]) * 0x1p-24 : 0.0;
      if (diff - rounding > worst) worst = diff - rounding;
      if (std::fabs(expected[i]) > 1e-3 &&
          (diff - rounding) / std::fabs(expected[i]) > *worstRelative)
        *worstRelative = (diff - rounding) / std::fabs(expected[i]);
    }
    done += n;
    if (b == 3) {
      v[1] = 100, v[12] = 30, v[5] = 3500, v[9] = 200;
      Apply(engine, v);
      model.Retune(v);
    }
  }
  double p1, p2;
  engine.GetLevels(&p1, &p2);
  EXPECT_NEAR(p1, model.peak[0], 1e-12);
  EXPECT_NEAR(p2, model.peak[1], 1e-12);
  EXPECT_NEAR(engine.SweepDisplay(), model.display, 1e-12);
  return worst;
}

// Runs body(name) once with each frame-loop path the processor has forced, then
// gives the engine its own choice back.
template <typename Body>
void OnEveryPath(Body body) {
  const BlockPath chosen = CurrentBlockPath();
  for (BlockPath path : kEveryBlockPath) {
    const char* name = BlockPathName(path);
    if (!SelectBlockPath(path)) {
      std::printf("%s: not on this processor\n", name);
      continue;
    }
    SCOPED_TRACE(name);
    body(name);
  }
  SelectBlockPath(chosen);
}

// The engine's sine and cosine differ from the library's by at most one ulp, so
// the two runs drift apart by rounding only (about 1e-14 over 30000 frames); 1e-12
// leaves a wide margin and still catches any change to a formula or its constants.
TEST(SignalPath, MatchesTheModelInEveryModeLayoutAndFormat) {
  OnEveryPath([](const char* path) {
    for (int mode = 0; mode < 3; ++mode) {
      for (int channels = 1; channels <= 2; ++channels) {
        double relD, relF;
        const double d = CompareWithModel<double>(mode, channels, &relD);
        const double f = CompareWithModel<float>(mode, channels, &relF);
        std::printf("%s, mode %d, %d channel(s): max difference %.3g (double), %.3g (float)\n",
                    path, mode, channels, d, f);
        EXPECT_LE(d, 1e-12) << "double, mode " << mode << ", channels " << channels;
        EXPECT_LE(f, 1e-12) << "float, mode " << mode << ", channels " << channels;
      }
    }
  });
}

// Every output sample, the filter state and the meters after a run over varied blocks
// with a mode change and a retune, as bytes.
template <typename Sample>
std::vector<unsigned char> RunBytes(int channels) {
  TestEngine engine;
  int v[14];
  std::memcpy(v, gWide, sizeof v);
  Apply(engine, v);
  const WAVEFORMATEX f = MakeFormat(3, static_cast<WORD>(channels), 44100, sizeof(Sample) * 8);
  engine.SetFormat(&f);
  engine.StartStream(&f);
  const int total = 40000;
  const std::vector<double> input = TestSignal(total, channels);
  std::vector<Sample> samples(input.begin(), input.end());
  int done = 0;
  for (int b = 0; done < total; ++b) {
    const int n = std::min(kBlockSizes[b % 7], total - done);
    if constexpr (std::is_same_v<Sample, float>)
      engine.ProcessFloat(samples.data() + done * channels, n);
    else
      engine.ProcessDouble(samples.data() + done * channels, n);
    done += n;
    if (b % 5 == 4) engine.SetMode((b / 5) % 3, FALSE);
    if (b == 9) engine.SetHighFreq(3900, FALSE);
  }
  std::vector<unsigned char> bytes(
      reinterpret_cast<const unsigned char*>(samples.data()),
      reinterpret_cast<const unsigned char*>(samples.data() + samples.size()));
  const DspState& state = engine.Dsp();
  bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(&state),
               reinterpret_cast<const unsigned char*>(&state + 1));
  double peaks[3];
  peaks[0] = engine.GetLevels(&peaks[1], &peaks[2]);
  bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(peaks),
               reinterpret_cast<const unsigned char*>(peaks + 3));
  return bytes;
}

// Each lane of the wider coefficient step does the pair step's operations in the same
// order, so the path changes nothing at all (beyond the model tolerance would be
// enough; equality is what the code promises).
TEST(SignalPath, BothPathsGiveTheSameBits) {
  std::vector<std::vector<unsigned char>> runs;
  OnEveryPath([&](const char*) {
    for (int channels = 1; channels <= 2; ++channels) {
      runs.push_back(RunBytes<float>(channels));
      runs.push_back(RunBytes<double>(channels));
    }
  });
  for (size_t i = 4; i < runs.size(); ++i) EXPECT_TRUE(runs[i] == runs[i % 4]) << "run " << i % 4;
}

// A stream with the given values in it, one frame processed.
struct OneFrame {
  explicit OneFrame(const int (&v)[14], double x = 0.0) {
    StartMono64(engine, v);
    double sample = x;
    engine.ProcessDouble(&sample, 1);
    out = sample;
  }
  TestEngine engine;
  double out;
};

TEST(WahCore, GainFrequencyAndQAtTheEndsAndTheMiddleOfTheSweep) {
  struct Case {
    int wah;
    double freq, q, S;
  } cases[] = {{0, 500, 2.0, 3.375}, {50, 1500, 4.0, 2.8125}, {100, 2500, 6.0, 3.375}};
  for (const Case& c : cases) {
    // Unity Low and High gains, no make-up gain: S is 4.5 times the compensation.
    const int v[14] = {0, c.wah, 500, 20, 0, 2500, 60, 0, 120, 200, 300, -200, 0, 100};
    OneFrame run(v);
    const WahCoefficients& k = run.engine.Dsp().coefficients;
    const double w0 = c.freq * 6.2831853 / 44100;
    const double alpha = std::sin(w0) / (c.q * 2);
    EXPECT_NEAR(k.b0 * (1 + alpha) / alpha, c.S, 1e-12) << c.wah;
    EXPECT_NEAR(k.b0, alpha * c.S / (1 + alpha), 1e-15) << c.wah;
    EXPECT_NEAR(k.b1 / k.b0, -1.38, 1e-14) << c.wah;
    EXPECT_NEAR(k.b2 / k.b0, 0.45 * 0.93, 1e-14) << c.wah;
    EXPECT_NEAR(k.a1, 2 * std::cos(w0) / (1 + alpha), 1e-15) << c.wah;
    EXPECT_NEAR(k.a2, -(1 - alpha) / (1 + alpha), 1e-15) << c.wah;
  }
}

TEST(WahCore, AllpassTurnsAt320HzAndTheFirstSamplePassesTheResonator) {
  const int v[14] = {0, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100};
  const double t = std::tan(1005.309648 / 44100);
  const double c = (t - 1) / (t + 1);
  // b0 = 1 at the start: the resonator's first output is the input plus the guard,
  // and the all-pass, high-pass and smoother start from zero. No sine enters the
  // first frame, so the result is exact; a zero input shows the all-pass guard.
  for (double x : {0.25, 0.0}) {
    OneFrame run(v, x);
    EXPECT_NEAR(run.engine.Derived().allpass, -0.9554, 5e-5);
    EXPECT_EQ(run.engine.Derived().allpass, c);
    const double E = x + kEps;
    EXPECT_EQ(run.engine.Dsp().channel[0].y1, E);
    const double ap = (E * c + 0.0) + kEps;
    const double s = ((E - ap) * 0.5) * 0.7;
    EXPECT_EQ(run.out, s) << x;
  }
}

TEST(WahCore, SilenceDecaysWithoutDenormals) {
  TestEngine engine;
  Apply(engine, gWide);
  const WAVEFORMATEX f = MakeFormat(3, 2, 44100, 64);
  engine.StartStream(&f);
  std::vector<double> block(2 * 1024, 0.0);
  block[0] = 0.9;  // one impulse, then silence
  for (int b = 0; b < 200; ++b) {
    engine.ProcessDouble(block.data(), 1024);
    for (double x : block) ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL);
    std::fill(block.begin(), block.end(), 0.0);
  }
  const WahChannel& ch = engine.Dsp().channel[0];
  for (double x : {ch.x1, ch.x2, ch.y1, ch.y2, ch.ap, ch.yp, ch.s})
    EXPECT_NE(std::fpclassify(x), FP_SUBNORMAL);
  EXPECT_EQ(ch.x1, kEps) << "the dry value of silence is exactly the guard";
  EXPECT_LT(std::fabs(block[0]), 1e-20);
}

// ---- the sweep --------------------------------------------------------------------------

// Sweep display after each of `frames` single-frame blocks of input x.
std::vector<double> DisplayPerFrame(TestEngine& engine, int frames, double x = 0.0) {
  std::vector<double> shown;
  for (int i = 0; i < frames; ++i) {
    double s = x;
    engine.ProcessDouble(&s, 1);
    shown.push_back(engine.SweepDisplay());
  }
  return shown;
}

TEST(Sweep, AutoWahPeaksAtHalfABeatAndRestartsAfterABeat) {
  TestEngine engine;
  int v[14] = {1, 0, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100};
  StartMono64(engine, v);
  EXPECT_EQ(engine.Derived().lfoIncrement, 1.0 / 22050);
  const std::vector<double> shown = DisplayPerFrame(engine, 22052);
  size_t peak = 0;
  for (size_t i = 0; i < 22050; ++i)
    if (shown[i] > shown[peak]) peak = i;
  EXPECT_EQ(peak, 11025u);
  EXPECT_NEAR(shown[11025], 1.0, 1e-12);
  EXPECT_EQ(shown[0], 0.0) << "Wah 0 starts at the bottom, rising";
  EXPECT_GT(shown[1], 0.0);
  EXPECT_GT(shown[22049], 0.0);
  EXPECT_EQ(shown[22050], 0.0) << "the phase restarted at exactly 0 after 22050 frames";
  EXPECT_GT(shown[22051], 0.0);

  v[8] = 1;  // Tempo 1: 2646000 samples per beat
  Apply(engine, v);
  engine.RefreshFromAutomation();
  EXPECT_EQ(engine.Derived().lfoIncrement, 1.0 / 2646000);
}

TEST(Sweep, AutoWahAtWah100StartsAtTheTopAndFalls) {
  TestEngine engine;
  const int v[14] = {1, 100, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100};
  StartMono64(engine, v);
  const std::vector<double> shown = DisplayPerFrame(engine, 3);
  EXPECT_EQ(shown[0], 1.0);
  EXPECT_LT(shown[1], 1.0);
  EXPECT_LT(shown[2], shown[1]);
}

TEST(Sweep, ManualGlidesTowardTheWahSetting) {
  TestEngine engine;
  int v[14] = {0, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100};
  StartMono64(engine, v);
  DisplayPerFrame(engine, 1);
  EXPECT_EQ(engine.SweepDisplay(), 0.5);
  EXPECT_EQ(engine.GetWahPosition(), 500);
  engine.SetWah(100, FALSE);
  DisplayPerFrame(engine, 1);
  EXPECT_NEAR(engine.Dsp().sweep, 0.5005, 1e-15);
}

TEST(Sweep, TriggeredCountsALevelEqualToTheThresholdAsBelow) {
  // Threshold 0 dB: the threshold level is exactly 1.0.
  const int v[14] = {2, 100, 784, 74, -11, 2020, 25, -20, 120, 10, 300, 0, 120, 100};
  TestEngine atThreshold, above;
  StartMono64(atThreshold, v);
  StartMono64(above, v);
  EXPECT_EQ(atThreshold.Derived().thresholdLevel, 1.0);
  DisplayPerFrame(atThreshold, 100, 1.0);  // 1.0 + guard is 1.0 in double
  DisplayPerFrame(above, 100, 1.5);
  EXPECT_EQ(atThreshold.Dsp().sweep, 0.0);
  EXPECT_GT(above.Dsp().sweep, 0.0);
  EXPECT_LE(above.Dsp().sweep, 1.0);
  DisplayPerFrame(above, 100, 1e9);  // however loud, never beyond the top
  EXPECT_EQ(above.Dsp().sweep, 1.0);
}

TEST(Sweep, TriggeredHearsChannel2Alone) {
  const int v[14] = {2, 80, 784, 74, -11, 2020, 25, -20, 120, 20, 300, -200, 120, 100};
  const WAVEFORMATEX f = MakeFormat(3, 2, 44100, 64);
  TestEngine left, right;
  Apply(left, v);
  Apply(right, v);
  left.StartStream(&f);
  right.StartStream(&f);
  const std::vector<double> tone = TestSignal(4096, 1);
  std::vector<double> a(2 * 4096, 0.0), b(2 * 4096, 0.0);
  for (int n = 0; n < 4096; ++n) a[2 * n] = b[2 * n + 1] = tone[n];
  for (int at = 0; at < 4096; at += 512) {
    left.ProcessDouble(a.data() + 2 * at, 512);
    right.ProcessDouble(b.data() + 2 * at, 512);
    EXPECT_EQ(left.Dsp().sweep, right.Dsp().sweep) << at;
  }
  EXPECT_GT(right.Dsp().sweep, 0.0);
}

// ---- block rules --------------------------------------------------------------------------

class Block : public ::testing::Test {
protected:
  void Start(WORD tag, WORD channels, WORD bits, int mix = 100) {
    int v[14];
    std::memcpy(v, gWide, sizeof v);
    v[13] = mix;
    Apply(engine, v);
    format = MakeFormat(tag, channels, 44100, bits);
    engine.SetFormat(&format);
    engine.StartStream(&format);
  }
  // What the filter does for a 16-bit block.
  void Process16(std::vector<INT16>& pcm, DWORD frames) { engine.ProcessPcm16(pcm.data(), frames); }
  static std::vector<INT16> EverySixteenBitValue() {
    std::vector<INT16> all;
    for (int s = -32768; s <= 32767; ++s) all.push_back(static_cast<INT16>(s));
    return all;
  }
  TestEngine engine;
  WAVEFORMATEX format;
};

TEST_F(Block, BypassLeavesEveryFormatBitForBitAndFreezesTheMeters) {
  Start(3, 2, 32);
  std::vector<float> warm(2048, 0.7f);
  engine.ProcessFloat(warm.data(), 1024);
  double peak1, peak2;
  engine.GetLevels(&peak1, &peak2);
  const DspState before = engine.Dsp();
  const int clipsBefore = engine.GetClipLeft(FALSE);
  engine.SetBypass(TRUE);

  std::vector<float> f(4096);
  std::vector<double> d(4096);
  for (size_t i = 0; i < f.size(); ++i)
    f[i] = static_cast<float>(std::sin(i * 0.37) * 1.7), d[i] = f[i] * 1.0000001;
  const std::vector<float> f0 = f;
  const std::vector<double> d0 = d;
  engine.ProcessFloat(f.data(), 2048);
  engine.ProcessDouble(d.data(), 2048);
  EXPECT_EQ(0, std::memcmp(f.data(), f0.data(), f.size() * sizeof(float)));
  EXPECT_EQ(0, std::memcmp(d.data(), d0.data(), d.size() * sizeof(double)));
  std::vector<INT16> pcm = EverySixteenBitValue();
  Process16(pcm, static_cast<DWORD>(pcm.size() / 2));
  EXPECT_EQ(pcm, EverySixteenBitValue());

  double p1, p2;
  EXPECT_EQ(engine.GetLevels(&p1, &p2), 0.0) << "the input level reads 0 while bypassed";
  EXPECT_EQ(p1, peak1);
  EXPECT_EQ(p2, peak2);
  EXPECT_EQ(engine.GetClipLeft(FALSE), clipsBefore);
  EXPECT_EQ(0, std::memcmp(&before, &engine.Dsp(), sizeof before)) << "filter and sweep frozen";
}

TEST_F(Block, MixZeroGivesTheInputPlusTheGuard) {
  Start(3, 2, 32, 0);
  std::vector<float> f = {0.0f, -0.0f, 0.5f, -0.25f, 1e-7f, -0.999f};
  const std::vector<float> f0 = f;
  engine.ProcessFloat(f.data(), 3);
  for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i], static_cast<float>(f0[i] + kEps)) << i;
  EXPECT_EQ(f[0], 1e-30f);

  std::vector<double> d = {0.0, 0.125, -0.75, 1e-300};
  const std::vector<double> d0 = d;
  engine.ProcessDouble(d.data(), 2);
  for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], d0[i] + kEps) << i;

  std::vector<INT16> pcm = EverySixteenBitValue();
  Process16(pcm, static_cast<DWORD>(pcm.size() / 2));
  EXPECT_EQ(pcm, EverySixteenBitValue()) << "16-bit output equals its input";
}

TEST_F(Block, OnlyValuesBeyondFullScaleClip) {
  Start(3, 2, 32, 0);
  std::vector<float> full = {1.0f, -1.0f, -1.0f, 1.0f};
  engine.ProcessFloat(full.data(), 2);
  EXPECT_EQ(engine.GetClipLeft(FALSE), 0);
  EXPECT_EQ(engine.GetClipRight(FALSE), 0);
  std::vector<float> beyond = {0.0f, -std::nextafter(1.0f, 2.0f)};
  engine.ProcessFloat(beyond.data(), 1);
  EXPECT_EQ(engine.GetClipLeft(FALSE), 0);
  EXPECT_EQ(engine.GetClipRight(FALSE), 3);
  double p1, p2;
  engine.GetLevels(&p1, &p2);
  EXPECT_EQ(p1, 1.0);
  EXPECT_EQ(p2, static_cast<double>(std::nextafter(1.0f, 2.0f)));
  // The editor's copies are only stored.
  engine.SetClipRight(TRUE, 2);
  engine.SetClipRight(FALSE, 1);
  EXPECT_EQ(engine.GetClipRight(TRUE), 2);
  EXPECT_EQ(engine.GetClipRight(FALSE), 1);
  engine.ResetPeaks();
  engine.GetLevels(&p1, &p2);
  EXPECT_EQ(p1, 0.0);
  EXPECT_EQ(p2, 0.0);
}

TEST_F(Block, InputLevelHoldsTheLargestLastFrameUntilRead) {
  Start(3, 1, 64, 0);
  double loudLast[3] = {0.1, 0.2, 0.6}, quietLast[2] = {0.9, 0.3};
  engine.ProcessDouble(loudLast, 3);
  engine.ProcessDouble(quietLast, 2);
  EXPECT_EQ(engine.GetLevels(nullptr, nullptr), 0.6 + kEps) << "the largest last-frame level";
  engine.ProcessDouble(quietLast, 2);
  engine.ProcessDouble(nullptr, 0);  // nothing pending: level kept
  EXPECT_EQ(engine.GetLevels(nullptr, nullptr), 0.3 + kEps);
  engine.ProcessDouble(nullptr, 0);  // restart pending: the empty block sets 0
  EXPECT_EQ(engine.GetLevels(nullptr, nullptr), 0.0);
  double silentLast[2] = {0.5, 0.0};
  engine.ProcessDouble(silentLast, 2);
  EXPECT_EQ(engine.GetLevels(nullptr, nullptr), kEps) << "silence reads as the guard, not 0";
  engine.StopStream();
  EXPECT_EQ(engine.GetLevels(nullptr, nullptr), 0.0);
  EXPECT_EQ(engine.SweepDisplay(), 0.0);
}

TEST_F(Block, MonoLeavesChannel2Untouched) {
  Start(3, 1, 32);
  std::vector<float> f(1025, 1.9f);
  f[1024] = 123.0f;  // beyond the block
  engine.ProcessFloat(f.data(), 1024);
  EXPECT_EQ(f[1024], 123.0f);
  const WahChannel& ch2 = engine.Dsp().channel[1];
  for (double x : {ch2.x1, ch2.x2, ch2.y1, ch2.y2, ch2.ap, ch2.yp, ch2.s}) EXPECT_EQ(x, 0.0);
  double p1, p2;
  engine.GetLevels(&p1, &p2);
  EXPECT_GT(p1, 0.0);
  EXPECT_EQ(p2, 0.0);
  EXPECT_EQ(engine.GetClipLeft(FALSE), 3);
  EXPECT_EQ(engine.GetClipRight(FALSE), 0);
}

TEST_F(Block, StreamStartResetsFilterSweepAndMeters) {
  Start(3, 2, 64);
  std::vector<double> d(2048, 1.5);
  engine.ProcessDouble(d.data(), 1024);
  EXPECT_EQ(engine.GetClipLeft(FALSE), 3);
  engine.StartStream(&format);
  const DspState& s = engine.Dsp();
  EXPECT_EQ(s.coefficients.b0, 1.0);
  EXPECT_EQ(s.coefficients.a1, 0.0);
  EXPECT_EQ(s.channel[0].y1, 0.0);
  EXPECT_EQ(s.channel[1].s, 0.0);
  EXPECT_EQ(s.sweep, 0.7) << "Manual starts at Wah / 100";
  double p1, p2;
  EXPECT_EQ(engine.GetLevels(&p1, &p2), 0.0);
  EXPECT_EQ(p1, 0.0);
  EXPECT_EQ(engine.GetClipLeft(FALSE), 0);
}

TEST(Rate, ZeroHertzComputesAsAt44100) {
  const WAVEFORMATEX zero = MakeFormat(3, 2, 0, 64), usual = MakeFormat(3, 2, 44100, 64);
  for (int mode = 0; mode < 3; ++mode) {
    int v[14];
    std::memcpy(v, gWide, sizeof v);
    v[0] = mode;
    TestEngine atZero, atUsual;
    Apply(atZero, v);
    Apply(atUsual, v);
    atZero.StartStream(&zero);
    atUsual.StartStream(&usual);
    EXPECT_EQ(0, std::memcmp(&atZero.Derived(), &atUsual.Derived(), sizeof(DerivedValues))) << mode;
    std::vector<double> a = TestSignal(8192, 2), b = a;
    atZero.ProcessDouble(a.data(), 8192);
    atUsual.ProcessDouble(b.data(), 8192);
    for (double x : a) ASSERT_TRUE(std::isfinite(x)) << mode;
    EXPECT_EQ(a, b) << mode;
    EXPECT_GE(atZero.GetWahPosition(), 0);
  }
}

// The rate-dependent values (decay factors, all-pass, beat length) must follow the rate
// of each stream start, also when another rate's values were reused in between, and
// the rate of a format record changed in place at the next recomputation. A start
// without a format has no decay (attack 1, release 0) at the fallback rate.
TEST(Rate, DerivedValuesFollowEveryRateChange) {
  const auto decay = [](int ms, double fs) { return std::pow(0.1, 1.0 / (ms * fs / 1000.0)); };
  const auto allpass = [](double r) {
    const double t = std::tan(1005.309648 / r);
    return (t - 1) / (t + 1);
  };
  TestEngine engine;
  Apply(engine, gWide);  // Tempo 240, Attack 10, Release 100
  WAVEFORMATEX format = MakeFormat(3, 2, 44100, 64);
  const auto expectRate = [&](double r, double fs, const char* when) {
    const DerivedValues& d = engine.Derived();
    EXPECT_EQ(d.rate, r) << when;
    EXPECT_EQ(d.attack, fs > 0 ? 1.0 - decay(10, fs) : 1.0) << when;
    EXPECT_EQ(d.release, fs > 0 ? decay(100, fs) : 0.0) << when;
    EXPECT_EQ(d.allpass, allpass(r)) << when;
    EXPECT_EQ(d.lfoIncrement, 1.0 / std::trunc(r * 60 / 240)) << when;
  };
  const struct {
    DWORD rate;
    bool withFormat;
  } starts[] = {{44100, true}, {48000, true}, {44100, true}, {44100, false}, {22050, true}};
  std::vector<double> block(2 * 256, 0.1);
  for (const auto& start : starts) {
    format.nSamplesPerSec = start.rate;
    engine.StartStream(start.withFormat ? &format : nullptr);
    engine.ProcessDouble(block.data(), 256);
    expectRate(start.rate, start.withFormat ? start.rate : 0.0, "after a stream start");
  }
  format.nSamplesPerSec = 96000;  // same record, new rate, no stream start
  engine.SetMix(79, FALSE);
  engine.ProcessDouble(block.data(), 256);
  expectRate(96000, 96000, "after an in-place rate change");
}

// ---- near and above half the rate --------------------------------------------------------

struct RateRun {
  double worst = 0.0;  // largest difference to the model, relative above 1.0
  double peak = 0.0;   // largest output magnitude
  bool finite = true;
};

// Engine and model from a stream start over the same stereo input in 1024-frame
// blocks; 16-bit goes through the filter's conversions. The input is what the
// stream can hold: floats, or whole 16-bit steps.
RateRun RunAtRate(const int (&v)[14], DWORD rate, wah_ref::Stream stream) {
  const int frames = 40000;
  std::vector<double> input = TestSignal(frames, 2);
  const bool pcm = stream == wah_ref::Stream::Pcm16;
  for (double& x : input) x = pcm ? std::floor(x * 32767.0) / 32768.0 : static_cast<float>(x);
  wah_ref::Values q;
  std::memcpy(q.v, v, sizeof q.v);
  const std::vector<double> expected = wah_ref::Process(q, 2, rate, input, stream);

  TestEngine engine;
  Apply(engine, v);
  const WAVEFORMATEX f = MakeFormat(pcm ? 1 : 3, 2, rate, pcm ? 16 : 32);
  engine.SetFormat(&f);
  engine.StartStream(&f);
  std::vector<float> samples(input.begin(), input.end());
  std::vector<INT16> pcmSamples(input.size());
  for (size_t i = 0; i < input.size(); ++i) pcmSamples[i] = static_cast<INT16>(input[i] * 32768.0);
  for (int done = 0; done < frames; done += 1024) {
    const DWORD n = static_cast<DWORD>(std::min(1024, frames - done));
    if (pcm)
      engine.ProcessPcm16(pcmSamples.data() + 2 * done, n);
    else
      engine.ProcessFloat(samples.data() + 2 * done, n);
  }
  RateRun run;
  for (size_t i = 0; i < input.size(); ++i) {
    const double out = pcm ? pcmSamples[i] / 32768.0 : samples[i];
    if (!std::isfinite(out)) run.finite = false;
    run.peak = std::fmax(run.peak, std::fabs(out));
    // Float output is rounded (half an ulp); a 16-bit value may truncate one step apart.
    const double allowed = pcm ? 1.0 / 32768 : std::fabs(expected[i]) * 0x1p-24;
    const double diff = std::fabs(out - expected[i]) - allowed;
    run.worst = std::fmax(run.worst, diff / std::fmax(1.0, std::fabs(expected[i])));
  }
  return run;
}

// The resonator's frequency stops at 0.49995 r and the all-pass corner at r / 2:
// at the usual rates that changes nothing, even with a setting just under half the
// rate; where a setting reaches half the rate or passes it (the poles were on or
// beyond the unit circle: Inf and NaN in float, the rails in 16 bits) the output
// stays finite, bounded and with the model, which follows the same rule.
TEST(Rate, FilterStaysStableAtAndAboveHalfTheRate) {
  const int defaults[14] = {1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100};
  int wide[14], nearHalf8000[14], atHalf8000[14], above2000[14], sweep500[14];
  std::memcpy(wide, gWide, sizeof wide);
  wide[5] = 4000;
  std::memcpy(nearHalf8000, gWide, sizeof wide);
  nearHalf8000[1] = 100, nearHalf8000[5] = 3999, nearHalf8000[6] = 100;  // at the top, highest Q
  std::memcpy(atHalf8000, nearHalf8000, sizeof wide);
  atHalf8000[5] = 4000;
  std::memcpy(above2000, defaults, sizeof wide);
  above2000[0] = 0, above2000[1] = 100, above2000[5] = 1500;
  std::memcpy(sweep500, gWide, sizeof wide);
  sweep500[0] = 1, sweep500[2] = 100;  // Auto Wah from 100 to 3000 Hz
  const struct Case {
    const char* name;
    DWORD rate;
    const int* v;
  } cases[] = {
      {"8000, High 3999", 8000, nearHalf8000},
      {"8000, High 4000", 8000, atHalf8000},
      {"11025, wide", 11025, wide},
      {"44100, wide", 44100, wide},
      {"96000, defaults", 96000, defaults},
      {"2000, High 1500", 2000, above2000},
      {"2000, defaults", 2000, defaults},
      {"500, defaults", 500, defaults},
      {"500, sweep", 500, sweep500},
  };
  OnEveryPath([&](const char* path) {
    for (const Case& c : cases) {
      int v[14];
      std::memcpy(v, c.v, sizeof v);
      for (wah_ref::Stream stream : {wah_ref::Stream::Float32, wah_ref::Stream::Pcm16}) {
        const RateRun run = RunAtRate(v, c.rate, stream);
        const char* kind = stream == wah_ref::Stream::Pcm16 ? "16-bit" : "float";
        std::printf("%s, %s, %s: difference %.3g, peak %.3g\n", path, c.name, kind, run.worst,
                    run.peak);
        EXPECT_TRUE(run.finite) << c.name << ", " << kind;
        EXPECT_LE(run.worst, 1e-12) << c.name << ", " << kind;
        EXPECT_LT(run.peak, 1e5) << c.name << ", " << kind;
      }
    }
  });
}

TEST(Conversion, SixteenBitRules) {
  struct Case {
    float in;
    INT16 out;
  } cases[] = {
      {1.0f, 32767},     {-1.0f, -32768},     {1.5f, 32767},     {-7.0f, -32768},
      {0.25f, 8192},     {-0.25f, -8192},     {2.9e-5f, 0},      {-2.9e-5f, 0},  // toward zero
      {3.1e-5f, 1},      {-3.1e-5f, -1},      {0.99999f, 32767}, {-0.99999f, -32767},
      {INFINITY, 32767}, {-INFINITY, -32768}, {NAN, 0},
  };
  // One at a time, and all in one run so that the eight-at-a-time path meets them too.
  const int n = sizeof cases / sizeof cases[0];
  std::vector<float> run;
  for (int r = 0; r < 3; ++r)
    for (const Case& c : cases) run.push_back(c.in);
  std::vector<INT16> converted(run.size(), 12345);
  ConvertFloatToPcm16(run.data(), converted.data(), static_cast<DWORD>(run.size()));
  for (size_t i = 0; i < run.size(); ++i)
    EXPECT_EQ(converted[i], cases[i % n].out) << run[i] << " at " << i;
  for (const Case& c : cases) {
    INT16 s = 12345;
    ConvertFloatToPcm16(&c.in, &s, 1);
    EXPECT_EQ(s, c.out) << c.in;
  }
  std::vector<INT16> in;
  for (int r = 0; r < 3; ++r)
    for (INT16 s : {-32768, -1, 0, 1, 16384, 32767, -12345}) in.push_back(s);
  std::vector<float> out(in.size());
  ConvertPcm16ToFloat(in.data(), out.data(), static_cast<DWORD>(in.size()));
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], in[i] / 32768.0f) << in[i];
}

}  // namespace

// Every value jumping to a random setting every few frames drives the resonator unstable
// at rates far below audio ones (it ran to Inf and then NaN for good at 500 and 2000 Hz);
// a channel that runs away restarts, so the output stays finite. NaN input restarts the
// channel too, and the next block is clean again.
TEST(Rate, RunawayStateRestartsInsteadOfTurningToNaN) {
  std::mt19937 rng(7);
  for (DWORD rate : {500u, 2000u, 44100u}) {
    for (int trial = 0; trial < 8; ++trial) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, trial " << trial);
      TestEngine engine;
      const WAVEFORMATEX f = MakeFormat(3, 1, rate, 32);
      engine.SetFormat(&f);
      engine.StartStream(&f);
      std::vector<float> block(64);
      long nonFinite = 0;
      for (int b = 0; b < 3000; ++b) {
        ParamBlock p;
        for (int i = 0; i < kParamCount; ++i)
          p.v[i] =
              std::uniform_int_distribution<int>(kParams[i].minValue, kParams[i].maxValue)(rng);
        engine.SetAllParams(&p);
        const int n = std::uniform_int_distribution<int>(1, 64)(rng);
        for (int i = 0; i < n; ++i) block[i] = std::uniform_real_distribution<float>(-1, 1)(rng);
        engine.ProcessFloat(block.data(), n);
        for (int i = 0; i < n; ++i) nonFinite += !std::isfinite(block[i]);
      }
      EXPECT_EQ(0, nonFinite);
    }
  }
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(testing::Message() << "NaN input, mode " << mode);
    TestEngine engine;
    int v[14];
    std::memcpy(v, engine_test::kCreationValues, sizeof v);
    v[kParamMode] = mode;
    StartMono64(engine, v);
    double poisoned[16] = {0.25, std::nan(""), 0.5};
    engine.ProcessDouble(poisoned, 16);
    std::vector<double> after = TestSignal(256, 1);
    engine.ProcessDouble(after.data(), 256);
    for (double x : after) ASSERT_TRUE(std::isfinite(x));
  }
}

// Within one long media sample too: a Triggered sweep at 2000 Hz whose top frequency sits
// at the limit near half the rate, following a slow tone in and out of its threshold,
// drives the resonator unstable; with the check only after the media sample, a float
// sample reached Inf at frame 25 662 and a double one at frame 176 422. And float input
// near the top of the float range, raised by the gains, went beyond it to Inf. Every
// output stays finite, on both paths and in both layouts.
TEST(Rate, RunawayWithinOneLongMediaSampleStaysFinite) {
  const int kUnstable[14] = {2, 63, 698, 17, 10, 3991, 93, -46, 154, 925, 1176, -147, 336, 72};
  int loud[14];
  std::memcpy(loud, engine_test::kCreationValues, sizeof loud);
  loud[kParamOutput] = 360;
  const struct Case {
    const char* name;
    const int* values;
    DWORD rate;
    WORD bits;
    int frames;
    double amplitude;
    double cosine, sine;  // of the tone's step per frame: 0.01 (3.2 Hz at 2000 Hz) or 0.15
  } kCases[] = {
      {"unstable sweep, float", kUnstable, 2000, 32, 40000, 0.8, 0.9999500004166653,
       0.009999833334166664},
      {"unstable sweep, double", kUnstable, 2000, 64, 200000, 0.8, 0.9999500004166653,
       0.009999833334166664},
      {"input near the float limit", loud, 44100, 32, 4000, 3e38, 0.9887710779360422,
       0.14943813247359922},
  };
  OnEveryPath([&](const char*) {
    for (const Case& c : kCases) {
      for (WORD channels = 1; channels <= 2; ++channels) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << channels << " channel(s)");
        TestEngine engine;
        int v[14];
        std::memcpy(v, c.values, sizeof v);
        Apply(engine, v);
        const WAVEFORMATEX f = MakeFormat(3, channels, c.rate, c.bits);
        engine.SetFormat(&f);
        engine.StartStream(&f);
        // The tone by rotation, so the input is the same bits on every build.
        std::vector<double> x(static_cast<size_t>(c.frames) * channels);
        double cosine = 1.0, sine = 0.0;
        for (int n = 0; n < c.frames; ++n) {
          const double next = cosine * c.cosine - sine * c.sine;
          sine = sine * c.cosine + cosine * c.sine;
          cosine = next;
          for (int ch = 0; ch < channels; ++ch)
            x[n * channels + ch] = static_cast<float>(c.amplitude * sine);
        }
        long firstNonFinite = -1;
        if (c.bits == 32) {
          std::vector<float> samples(x.begin(), x.end());
          engine.ProcessFloat(samples.data(), c.frames);
          for (size_t i = 0; i < samples.size() && firstNonFinite < 0; ++i)
            if (!std::isfinite(samples[i])) firstNonFinite = static_cast<long>(i / channels);
        } else {
          engine.ProcessDouble(x.data(), c.frames);
          for (size_t i = 0; i < x.size() && firstNonFinite < 0; ++i)
            if (!std::isfinite(x[i])) firstNonFinite = static_cast<long>(i / channels);
        }
        EXPECT_EQ(-1, firstNonFinite) << "first frame that is not finite";
        for (const WahChannel& channel : engine.Dsp().channel)
          EXPECT_FALSE(WahChannelRunaway(channel));
      }
    }
  });
}

// The engine's 16-bit entry converts a chunk at a time inside the frame loop; it gives
// the bytes of converting the whole block, running it as float and converting back
// (over varied blocks, mode changes and a retune, both layouts and paths).
TEST(Conversion, SixteenBitEntryEqualsConvertingTheWholeBlock) {
  OnEveryPath([](const char*) {
    for (WORD channels = 1; channels <= 2; ++channels) {
      std::vector<INT16> outputs[2];
      for (int whole = 0; whole < 2; ++whole) {
        TestEngine engine;
        Apply(engine, gWide);
        const WAVEFORMATEX f = MakeFormat(1, channels, 44100, 16);
        engine.SetFormat(&f);
        engine.StartStream(&f);
        const std::vector<double> input = TestSignal(20000, channels);
        std::vector<INT16>& pcm = outputs[whole];
        for (double x : input) pcm.push_back(static_cast<INT16>(x * 32767.0));
        std::vector<float> buffer(pcm.size());
        int done = 0;
        for (int b = 0; done < 20000; ++b) {
          const int n = std::min(kBlockSizes[b % 7], 20000 - done);
          INT16* block = pcm.data() + done * channels;
          if (whole) {
            ConvertPcm16ToFloat(block, buffer.data(), static_cast<DWORD>(n * channels));
            engine.ProcessFloat(buffer.data(), n);
            ConvertFloatToPcm16(buffer.data(), block, static_cast<DWORD>(n * channels));
          } else {
            engine.ProcessPcm16(block, n);
          }
          done += n;
          if (b % 5 == 4) engine.SetMode((b / 5) % 3, FALSE);
          if (b == 9) engine.SetHighFreq(3900, FALSE);
        }
      }
      EXPECT_TRUE(outputs[0] == outputs[1]) << channels << " channel(s)";
    }
  });
}
