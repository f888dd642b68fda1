// The render tool end to end: real files through the real graph and the built DLL,
// checked against expectations computed here from the effect's formulas.
#include <windows.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "tests/support/TestWav.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/ReferenceWah.h"

namespace {

using wah_ref::Stream;

// The float literal is widened, so this is the float nearest to 1e-30 and not the double 1e-30.
// The exact comparisons below depend on that difference: writing plain 1e-30 here would change the
// expected value of a silent sample in a float64 stream.
const double kEps = static_cast<double>(1e-30f);

// Fixture for running the render program as a separate process. A test writes its input into the
// scratch folder, starts the program on it, then decodes the file it wrote or searches its exit
// code and captured text.
class RenderTool : public ::testing::Test {
protected:
  // Returns the path so that the call can stand directly as an argument of Render: arguments are
  // evaluated before the call, so the input exists when the program starts. Cases in a loop reuse
  // the default name and so write their input to the same path.
  std::wstring Input(const TestWav& wav, const std::wstring& name = L"in.wav") {
    WriteBytes(dir.Path(name), WavBytes(wav));
    return dir.Path(name);
  }
  // Builds the command line as options, then input, then output. The options are taken by value
  // because the two paths are appended to them. A test that needs a command line without these
  // paths has to call RunProgram itself.
  ToolResult Render(std::vector<std::wstring> options, const std::wstring& in,
                    const std::wstring& out) {
    options.push_back(in);
    options.push_back(out);
    return RunProgram(L"wahwah-render.exe", options);
  }
  DecodedWav Output(const std::wstring& path) { return DecodeWav(ReadBytes(path)); }

  // googletest constructs a new fixture object for each test, so tests do not share this folder,
  // but the cases looped over inside one test do.
  ScratchFolder dir;
};

// Cuts each wide character down to one char, which keeps the text intact only for ASCII. That is
// enough for the option names shown in trace messages.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

std::string Describe(const ToolResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

// Picks the file type whose samples match a stream type, so that a test can make an input that the
// tool renders in the wanted format without --format.
Kind KindOf(Stream f) {
  return f == Stream::Pcm16 ? Kind::Pcm16 : f == Stream::Float32 ? Kind::Float32 : Kind::Float64;
}

// Mix 0 leaves only the dry path, input + 1e-30 in double, rounded to the stream's type.
TEST_F(RenderTool, MixZeroGivesInputPlusGuard) {
  struct Case {
    Kind in;
    int channels;
    const wchar_t* format;  // --format, or null for the input's
    Stream stream;
    bool extensible;
  };
  const Case cases[] = {
      {Kind::Float32, 1, nullptr, Stream::Float32, false},
      {Kind::Float32, 2, nullptr, Stream::Float32, true},
      {Kind::Float64, 1, nullptr, Stream::Float64, true},
      {Kind::Float64, 2, nullptr, Stream::Float64, false},
      {Kind::Pcm16, 2, L"float64", Stream::Float64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "channels " << c.channels << " format " << static_cast<int>(c.stream));
    // The arguments are channels, frames and level, and the samples come back interleaved: a
    // stereo case here holds 6000 values.
    std::vector<double> signal = TestSignal(c.channels, 3000, 0.8);
    signal[0] = 0.0;  // a silent sample becomes exactly the guard value in float streams
    TestWav wav = MakeWav(c.in, c.channels, signal);
    // The expectation starts from the samples as the file holds them, after rounding to its type.
    // Using the signal itself would add the rounding error of the 16-bit and float32 inputs to an
    // otherwise exact comparison.
    const std::vector<double> in = DecodeWav(WavBytes(wav)).samples;
    wav.extensible = c.extensible;  // read as its subformat; written back as a plain format
    // 333 does not divide the 3000 frames: nine full media samples cover 2997 and a last one
    // carries 3, so a short final sample is part of the check.
    std::vector<std::wstring> opts = {L"--set", L"Mix=0", L"--frames", L"333"};
    if (c.format) opts.insert(opts.end(), {L"--format", c.format});
    const ToolResult r = Render(opts, Input(wav), dir.Path(L"out.wav"));
    ASSERT_EQ(r.exitCode, 0u) << Describe(r);
    const DecodedWav out = Output(dir.Path(L"out.wav"));
    ASSERT_TRUE(out.ok);
    const bool isFloat = c.stream != Stream::Pcm16;
    EXPECT_EQ(out.tag, isFloat ? 3 : 1);
    EXPECT_EQ(out.fmtSize, isFloat ? 18u : 16u);  // plain WAVEFORMATEX, never EXTENSIBLE
    EXPECT_EQ(out.cbSize, 0);
    EXPECT_EQ(out.channels, c.channels);
    EXPECT_EQ(out.bits, c.stream == Stream::Float32 ? 32 : 64);
    ASSERT_EQ(out.samples.size(), in.size());
    int wrong = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      // In the float32 case the sum is formed in double, rounded once to float and widened again
      // for the comparison. For samples of ordinary size the guard is far below the last bit and
      // vanishes, so they must come back unchanged.
      const double want =
          c.stream == Stream::Float32 ? static_cast<float>(in[i] + kEps) : in[i] + kEps;
      // The && only reaches the counter on a mismatch, so wrong counts them all while just the
      // first three are printed. A wholly wrong render then gives a short log, and the check after
      // the loop still reports the total.
      if (out.samples[i] != want && wrong++ < 3)
        ADD_FAILURE() << "sample " << i << ": " << out.samples[i] << " != " << want;
    }
    EXPECT_EQ(wrong, 0);
    // Zero is where the guard shows: 0 + 1e-30 survives in float as well as in double, being well
    // above the smallest normal float. This holds for the 16-bit input too, because its first
    // sample is stored as 0 and written out as float64.
    EXPECT_EQ(out.samples[0], c.stream == Stream::Float32 ? static_cast<float>(kEps) : kEps);
  }
}

// Compares the raw data bytes and not decoded values, so even a change that decodes to an equal
// number, such as the sign of a zero, would fail. No guard value may be added on this path.
TEST_F(RenderTool, BypassIsBitExact) {
  const std::pair<Kind, int> cases[] = {{Kind::Pcm16, 2}, {Kind::Float32, 1}, {Kind::Float64, 2}};
  for (const auto& c : cases) {
    const TestWav wav = MakeWav(c.first, c.second, TestSignal(c.second, 2500, 0.9));
    const ToolResult r = Render({L"--bypass"}, Input(wav), dir.Path(L"out.wav"));
    ASSERT_EQ(r.exitCode, 0u) << Describe(r);
    EXPECT_NE(r.out.find("(bypassed)"), std::string::npos) << r.out;
    EXPECT_TRUE(Output(dir.Path(L"out.wav")).data == wav.data) << "channels " << c.second;
  }
}

// Compares two interleaved sample lists within an absolute tolerance. The ASSERT on the sizes
// protects the indexing below, but it returns only from this helper: the calling test carries on,
// so a caller that indexes both lists afterwards has to check the bounds itself.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance) {
  ASSERT_EQ(got.size(), want.size());
  int wrong = 0;
  // The condition is written as "not within tolerance" and not as "greater than", because every
  // comparison with NaN is false: this way a NaN in the output counts as wrong instead of slipping
  // through.
  for (size_t i = 0; i < want.size(); ++i)
    if (!(std::fabs(got[i] - want[i]) <= tolerance) && wrong++ < 3)
      ADD_FAILURE() << "sample " << i << ": " << got[i] << " != " << want[i];
  EXPECT_EQ(wrong, 0);
}

// Runs the three modes and compares the tool's output with wah_ref::Process. The values in p must
// mirror the --set options below; whatever is not set relies on wah_ref::Defaults() agreeing with
// the tool's own defaults.
TEST_F(RenderTool, WetOutputFollowsTheFormulas) {
  struct Case {
    int mode;
    Stream format;
    int channels;
    double tolerance;
  };
  // The tolerance follows the output type: float32 has a rounding step of about 6e-8 near full
  // scale, so 1e-6 leaves room for it, while the float64 cases can be held to 1e-9.
  const Case cases[] = {
      {0, Stream::Float64, 2, 1e-9}, {1, Stream::Float32, 1, 1e-6}, {2, Stream::Float64, 1, 1e-9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    wah_ref::Values p = wah_ref::Defaults();
    p[wah_ref::Mode] = c.mode;
    // At 300 beats a minute a beat lasts 0.2 s, which is 0.2 * 44100 = 8820 frames, and the file
    // has 9000.
    p[wah_ref::Tempo] = 300;  // a whole beat (8820 frames) inside the file
    const TestWav wav = MakeWav(KindOf(c.format), c.channels, TestSignal(c.channels, 9000, 0.8));
    // The model is fed the decoded file, so it sees exactly the numbers the tool reads, float32
    // rounding included.
    const std::vector<double> in = DecodeWav(WavBytes(wav)).samples;
    const ToolResult r =
        Render({L"--set", L"Mode=" + std::to_wstring(c.mode), L"--set", L"Tempo=300"}, Input(wav),
               dir.Path(L"out.wav"));
    ASSERT_EQ(r.exitCode, 0u) << Describe(r);
    ExpectNear(Output(dir.Path(L"out.wav")).samples,
               wah_ref::Process(p, c.channels, 44100, in, c.format), c.tolerance);
  }
}

TEST_F(RenderTool, SystemSourceOn16BitFollowsTheFormulas) {
  // Gives 5392 stereo frames, that is 10784 samples.
  const TestWav wav = MakeWav(Kind::Pcm16, 2, TestSignal(2, 1764 * 3 + 100, 0.8));
  const std::vector<double> in = DecodeWav(WavBytes(wav)).samples;
  const ToolResult r = Render({L"--source", L"system"}, Input(wav), dir.Path(L"out.wav"));
  ASSERT_EQ(r.exitCode, 0u) << Describe(r);
  EXPECT_NE(r.out.find("system File Source"), std::string::npos) << r.out;
  // Exact, except where a last-bit difference in sin/cos meets the truncation to
  // 16 bits: then one step, and only rarely.
  const std::vector<double> got = Output(dir.Path(L"out.wav")).samples;
  // The same parameters as the tool's defaults, since the command line sets none, with the result
  // in 16-bit steps so that the two can be compared for equality.
  const std::vector<double> want =
      wah_ref::Process(wah_ref::Defaults(), 2, 44100, in, Stream::Pcm16);
  // One 16-bit step is 1/32768 in the decoded scale. Both sides are multiples of it and exact in
  // double, so a difference of one step passes and two steps fail.
  ExpectNear(got, want, 1.0 / 32768);
  size_t steps = 0;
  // The loop stops at the shorter list because a size mismatch in ExpectNear does not end this
  // test. Adding the bool counts the samples that differ.
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) steps += got[i] != want[i];
  // Integer division: for 10784 samples at most 10 may be off by a step.
  EXPECT_LE(steps, want.size() / 1000) << "samples one step off";
}

// Mix jumps from 0 to 1 at 0.051 s: the envelope is read at the first frame of each
// media sample, so with 441-frame samples the wet signal starts at frame 2646.
TEST_F(RenderTool, AutomationTakesEffectAtTheMediaSampleAfterTheSegment) {
  const TestWav wav = MakeWav(Kind::Float64, 1, TestSignal(1, 5000, 0.8));
  const std::vector<double> in = DecodeWav(WavBytes(wav)).samples;
  // 0.051 s is frame 2249.1. The media sample starting at 5 * 441 = 2205 still reads Mix 0; the
  // next one starts at 6 * 441 = 2646 and is the first to read 1. Changing --frames or the time
  // moves that boundary, and the loop below has to follow.
  const ToolResult r = Render(
      {L"--set", L"Mode=Manual", L"--frames", L"441", L"--automate", L"Mix:jump:0:0:0.051:1"},
      Input(wav), dir.Path(L"out.wav"));
  ASSERT_EQ(r.exitCode, 0u) << Describe(r);
  wah_ref::Values p = wah_ref::Defaults();
  p[wah_ref::Mode] = 0;
  // One Mix value per frame in the engine's numbers, where the envelope's 1 is 100. The list is
  // passed to Process by address as its last argument.
  std::vector<int> mix(in.size(), 100);
  for (size_t f = 0; f < 2646; ++f) mix[f] = 0;
  ExpectNear(Output(dir.Path(L"out.wav")).samples,
             wah_ref::Process(p, 1, 44100, in, Stream::Float64, &mix), 1e-9);
}

// A float file keeps what goes beyond full scale, a 16-bit one saturates: the summary
// counts either per channel, from the output file's own samples, and names the DLL.
TEST_F(RenderTool, SummaryCountsSamplesBeyondFullScale) {
  struct Case {
    Kind kind;
    int channels;
    const char* label;  // what the summary calls the count
    const char* note;   // after the count
  };
  const Case cases[] = {
      {Kind::Float32, 2, "over 0 dBFS:", " samples (kept, float)"},
      {Kind::Float64, 1, "over 0 dBFS:", " samples (kept, float)"},
      {Kind::Pcm16, 2, "clipped:", " samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind));
    const TestWav wav = MakeWav(c.kind, c.channels, TestSignal(c.channels, 4000, 0.9));
    const ToolResult r = Render({L"--set", L"Output=360"}, Input(wav), dir.Path(L"out.wav"));
    ASSERT_EQ(r.exitCode, 0u) << Describe(r);
    const std::vector<double> got = Output(dir.Path(L"out.wav")).samples;
    // The second counter stays 0 for a mono file and is not printed then.
    unsigned long long beyond[2] = {0, 0};
    for (size_t i = 0; i < got.size(); ++i) {
      // A saturated 16-bit sample can only sit on the limit itself, 32767/32768 or -1, so reaching
      // the limit counts. A float sample goes past it, so there the comparison is strict and
      // exactly 1.0 is not over.
      const bool over = c.kind == Kind::Pcm16 ? got[i] >= 32767.0 / 32768 || got[i] <= -1.0
                                              : got[i] > 1.0 || got[i] < -1.0;
      // Samples are interleaved, so the index modulo the channel count gives the channel: in
      // stereo even indices are L and odd ones R.
      beyond[i % c.channels] += over;
    }
    // Guards against an empty test: with nothing beyond full scale the count lines would no longer
    // prove that anything was counted.
    ASSERT_GT(beyond[0], 0u) << "the case must go beyond full scale";
    // Stereo gives text such as "L 12, R 9", mono only the number. Label and note are added around
    // it below, along with the line end, so extra text after the count fails too.
    const std::string counts =
        c.channels == 2 ? "L " + std::to_string(beyond[0]) + ", R " + std::to_string(beyond[1])
                        : std::to_string(beyond[0]);
    EXPECT_NE(r.out.find(std::string("  ") + c.label + " " + counts + c.note + "\r\n"),
              std::string::npos)
        << Describe(r);
    const size_t effect = r.out.find("  effect:  ");
    ASSERT_NE(effect, std::string::npos) << Describe(r);
    // Cuts out the single effect line, so that the two searches below cannot match text elsewhere
    // in the summary.
    const std::string line = r.out.substr(effect, r.out.find('\n', effect) - effect);
    EXPECT_NE(line.find("kvWahwahDX.dll"), std::string::npos) << line;
    // Under Wine the Unix root usually appears as drive Z:, so this keeps the path from being
    // shown in that form.
    EXPECT_EQ(line.find("Z:\\"), std::string::npos) << line;
  }
}

// The same settings in the editor's units and in the engine's whole numbers give the
// same file; the summary shows both forms.
TEST_F(RenderTool, ValuesInUnitsMatchTheEngineNumbers) {
  const std::wstring in = Input(MakeWav(Kind::Float32, 2, TestSignal(2, 6000, 0.8)));
  const ToolResult units = Render({L"--set",      L"mode=triggered",
                                   L"--set",      L"LowGain=-3.5dB",
                                   L"--set",      L"HighFreq=2.5kHz",
                                   L"--set",      L"LowQ=7.4Q",
                                   L"--set",      L"Attack=20ms",
                                   L"--set",      L"Release=1.5s",
                                   L"--set",      L"Tempo=100bpm",
                                   L"--set",      L"Output=6dB",
                                   L"--set",      L"Mix=60%",
                                   L"--automate", L"HighGain:linear:0:-12dB:0.1:6dB",
                                   L"--automate", L"Wah:sine:0.02:10%:0.12:90%"},
                                  in, dir.Path(L"units.wav"));
  ASSERT_EQ(units.exitCode, 0u) << Describe(units);
  const ToolResult bare = Render({L"--set",      L"Mode=2",
                                  L"--set",      L"LowGain=-35",
                                  L"--set",      L"HighFreq=2500",
                                  L"--set",      L"LowQ=74",
                                  L"--set",      L"Attack=20",
                                  L"--set",      L"Release=1500",
                                  L"--set",      L"Tempo=100",
                                  L"--set",      L"Output=60",
                                  L"--set",      L"Mix=60",
                                  L"--automate", L"HighGain:linear:0:0:0.1:1",
                                  L"--automate", L"Wah:sine:0.02:0.1:0.12:0.9"},
                                 in, dir.Path(L"bare.wav"));
  ASSERT_EQ(bare.exitCode, 0u) << Describe(bare);
  EXPECT_TRUE(ReadBytes(dir.Path(L"units.wav")) == ReadBytes(dir.Path(L"bare.wav")));
  // The automated parameters keep their static values in the first two lines, Wah=50 and
  // HighGain=-20; the curves are listed separately after them. Both runs must print the same text
  // whichever form was typed.
  for (const ToolResult* r : {&units, &bare}) {
    EXPECT_NE(r->out.find("  params:  Mode=2 Wah=50 LowFreq=784 LowQ=74 LowGain=-35 "
                          "HighFreq=2500 HighQ=25 HighGain=-20 Tempo=100 Attack=20 Release=1500 "
                          "Threshold=-200 Output=60 Mix=60\r\n"),
              std::string::npos)
        << Describe(*r);
    EXPECT_NE(r->out.find("  values:  Mode=Triggered, Wah=50%, LowFreq=784 Hz, LowQ=7.4 Q, "
                          "LowGain=-3.5 dB, HighFreq=2500 Hz, HighQ=2.5 Q, HighGain=-2.0 dB, "
                          "Tempo=100 bpm, Attack=20 ms, Release=1500 ms, Threshold=-20.0 dB, "
                          "Output=6.0 dB, Mix=60%\r\n"),
              std::string::npos)
        << Describe(*r);
    EXPECT_NE(r->out.find("  automated: HighGain linear, 0 s to 0.1 s, -12.0 dB to 6.0 dB\r\n"
                          "  automated: Wah sine, 0.02 s to 0.12 s, 10% to 90%\r\n"),
              std::string::npos)
        << Describe(*r);
  }
}

// The README's automation example sweeps the filter by hand: in Manual mode the
// automation changes the output; without it the tool says why it would not.
TEST_F(RenderTool, WahAutomationNeedsManualMode) {
  const std::wstring in = Input(MakeWav(Kind::Float32, 2, TestSignal(2, 8000, 0.8)));
  // The baseline holds Wah at its default of 50. The swept run starts at 0 and, as 8000 frames
  // last only about 0.18 s of the 4 s curve, climbs to less than 5%, so the two filters stay well
  // apart.
  const ToolResult still = Render({L"--set", L"Mode=Manual"}, in, dir.Path(L"still.wav"));
  const ToolResult swept = Render({L"--set", L"Mode=Manual", L"--automate", L"Wah:linear:0:0:4:1"},
                                  in, dir.Path(L"swept.wav"));
  // Without Mode=Manual the default Auto Wah mode applies. The render still succeeds, and the
  // automation only earns a warning on stderr.
  const ToolResult idle = Render({L"--automate", L"Wah:linear:0:0:4:1"}, in, dir.Path(L"idle.wav"));
  for (const ToolResult* r : {&still, &swept, &idle}) ASSERT_EQ(r->exitCode, 0u) << Describe(*r);
  EXPECT_FALSE(ReadBytes(dir.Path(L"still.wav")) == ReadBytes(dir.Path(L"swept.wav")));
  EXPECT_NE(swept.out.find("  automated: Wah linear, 0 s to 4 s, 0% to 100%\r\n"),
            std::string::npos)
      << Describe(swept);
  EXPECT_EQ(swept.err, "") << Describe(swept);
  EXPECT_EQ(still.out.find("automated:"), std::string::npos) << Describe(still);
  EXPECT_NE(idle.err.find("warning: --automate Wah: in Auto Wah mode Wah only sets where the "
                          "sweep starts"),
            std::string::npos)
      << Describe(idle);
}

// 500 stereo frames of float32 make 4000 bytes of data, the number expected in the message about
// truncated data.
TestWav GoodFloat() { return MakeWav(Kind::Float32, 2, TestSignal(2, 500, 0.5)); }

// Edits the description before it is turned into bytes, so that header fields can contradict the
// samples. The edit is a plain function pointer, which a lambda converts to only if it captures
// nothing.
std::vector<unsigned char> Patched(TestWav w, void (*edit)(TestWav&)) {
  edit(w);
  return WavBytes(w);
}

// Each case pairs a file with options, at least one of them bad, and expects the exit code, the
// phrases on stderr and an untouched folder. Cases about options use a good file, so the option
// alone can cause the failure.
TEST_F(RenderTool, BadInputFailsWithAClearMessageAndLeavesNoFile) {
  struct Case {
    const char* name;
    std::vector<unsigned char> file;
    std::vector<std::wstring> options;
    std::vector<const char*> phrases;  // each must appear on stderr
    // Cases that leave this out expect 1. The last two do so although they carry options: their
    // syntax is valid, and the failure comes from the file's type or the preset's name.
    unsigned long exitCode = 1;        // 2 for a bad command line
  };
  std::vector<unsigned char> truncated = WavBytes(GoodFloat());
  // Only the data is cut. The header still declares 4000 bytes, and 3900 are left.
  truncated.resize(truncated.size() - 100);
  std::vector<unsigned char> absurd = WavBytes(GoodFloat());
  // Bytes 16 to 19 hold the size of the fmt chunk, low byte first: F0 FF FF 7F is 0x7FFFFFF0, or
  // 2147483632.
  absurd[16] = 0xF0, absurd[17] = 0xFF, absurd[18] = 0xFF, absurd[19] = 0x7F;  // fmt size
  std::vector<unsigned char> noData = WavBytes(GoodFloat());
  // The data chunk's name sits at 38 in this float file: 12 bytes of RIFF header, 8 of chunk
  // header and an 18-byte fmt. The offset is fixed, so it must move if the test file gets another
  // chunk before the data.
  std::memcpy(&noData[38], "junk", 4);
  std::vector<unsigned char> notRiff = WavBytes(GoodFloat());
  std::memcpy(&notRiff[0], "RIFX", 4);
  const std::vector<unsigned char> good = WavBytes(GoodFloat());
  const std::vector<Case> cases = {
      {"truncated data", truncated, {}, {"'data'", "declares 4000 bytes but only 3900 remain"}},
      {"absurd chunk size", absurd, {}, {"'fmt '", "declares 2147483632 bytes"}},
      {"zero channels",
       Patched(GoodFloat(), [](TestWav& w) { w.channels = 0; }),
       {},
       {"zero channels"}},
      {"odd block align",
       Patched(MakeWav(Kind::Pcm16, 2, {0.1, 0.2}), [](TestWav& w) { w.blockAlign = 3; }),
       {},
       {"block alignment 3", "needs 4"}},
      {"24-bit",
       Patched(MakeWav(Kind::Pcm16, 2, {0.1, 0.2, 0.3}),
               [](TestWav& w) {
                 // Both fields change together: two channels of 3 bytes make a block of 6, so the
                 // header agrees with itself and the bit depth is what gets refused. The three
                 // 16-bit samples also fill exactly one such frame.
                 w.bits = 24;
                 w.blockAlign = 6;
               }),
       {},
       {"24-bit PCM", "the effect takes 16-bit PCM, 32-bit float or 64-bit float, mono or stereo"}},
      {"three channels",
       WavBytes(MakeWav(Kind::Float32, 3, std::vector<double>(30, 0.1))),
       {},
       {"3 channels", "mono or stereo"}},
      {"no data chunk", noData, {}, {"no data chunk"}},
      {"not RIFF", notRiff, {}, {"not a RIFF WAVE file"}},
      {"unknown parameter",
       good,
       {L"--set", L"Foo=1"},
       {"unknown parameter 'Foo'",
        "Mode, Wah, LowFreq, LowQ, LowGain, HighFreq, HighQ, HighGain, Tempo, "
        "Attack, Release, Threshold, Output, Mix"},
       2},
      {"value not a number", good, {L"--set", L"Wah=lots"}, {"'lots' is not a whole number"}, 2},
      {"value between steps",
       good,
       {L"--set", L"LowGain=-3.55dB"},
       {"--set LowGain=-3.55dB: LowGain goes in steps of 0.1 dB"},
       2},
      {"value out of range",
       good,
       {L"--set", L"HighFreq=4.1kHz"},
       {"'4.1kHz' is out of range: HighFreq takes 100 to 4000 Hz"},
       2},
      {"unit of another parameter",
       good,
       {L"--set", L"Tempo=20ms"},
       {"'ms' is not a unit of Tempo; it takes bpm"},
       2},
      {"bare decimal", good, {L"--set", L"LowGain=-3.5"}, {"or with its unit dB"}, 2},
      {"automate field count", good, {L"--automate", L"Wah:linear:0:0:1"}, {"6 fields, got 5"}, 2},
      {"automate curve",
       good,
       {L"--automate", L"Wah:wobble:0:0:1:1"},
       {"unknown curve 'wobble'"},
       2},
      {"automate value", good, {L"--automate", L"Wah:linear:0:0:1:1.5"}, {"V1 '1.5'", "0 to 1"}, 2},
      {"automate value out of range",
       good,
       {L"--automate", L"Mix:linear:0:0%:1:101%"},
       {"V1 '101%' is out of range: Mix takes 0 to 100%"},
       2},
      {"automate time", good, {L"--automate", L"Wah:sine:-1:0:1:1"}, {"T0 '-1'"}, 2},
      {"automate order",
       good,
       {L"--automate", L"Wah:linear:2:0:1:1"},
       {"T1 must be later than T0"},
       2},
      {"automate name",
       good,
       {L"--automate", L"Wha:linear:0:0:1:1"},
       {"unknown parameter 'Wha'"},
       2},
      {"frames", good, {L"--frames", L"0"}, {"--frames 0", "1 to 1048576"}, 2},
      {"system source on float", good, {L"--source", L"system"}, {"16-bit PCM files only"}},
      {"unknown preset",
       good,
       {L"--preset", L"No Such Sound"},
       {"no preset named \"No Such Sound\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, so that the listing at the end shows what this one run left and
    // nothing from earlier cases.
    ScratchFolder folder;
    WriteBytes(folder.Path(L"in.wav"), c.file);
    std::vector<std::wstring> args = c.options;
    args.push_back(folder.Path(L"in.wav"));
    args.push_back(folder.Path(L"out.wav"));
    const ToolResult r = RunProgram(L"wahwah-render.exe", args);
    EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
    for (const char* phrase : c.phrases)
      EXPECT_NE(r.err.find(phrase), std::string::npos) << Describe(r);
    // Comparing the full listing catches a leftover temporary file under any name, not just a
    // partial out.wav.
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"in.wav"}) << "a file was left behind";
  }
}

// Help and version on stdout with exit 0; a bad command line exits 2 with the usage line.
TEST_F(RenderTool, HelpVersionAndUnknownOptions) {
  const char kUsageLine[] = "usage: wahwah-render [options] INPUT.wav OUTPUT.wav";
  struct Case {
    std::vector<std::wstring> args;
    unsigned long exitCode;
    const char* out;  // must appear on stdout (null: stdout empty)
    const char* err;  // must appear on stderr (null: stderr empty)
  };
  // Input and output are valid, so in the cases that pass both, the option is the only thing to
  // object to.
  const std::wstring in = Input(GoodFloat()), out = dir.Path(L"out.wav");
  const Case cases[] = {
      {{L"-h"}, 0, kUsageLine, nullptr},
      {{L"--help", in, out}, 0, "--automate NAME:CURVE:T0:V0:T1:V1", nullptr},
      {{L"--version"}, 0, "wahwah-render 1.0.0 (", nullptr},
      {{L"--frobnicate", in, out}, 2, nullptr, "error: unknown option --frobnicate"},
      {{L"-x", in, out}, 2, nullptr, "error: unknown option -x"},
      {{L"--frobnicate=3", in, out}, 2, nullptr, kUsageLine},
      {{L"-q", in, out}, 2, nullptr, kUsageLine},
      {{}, 2, nullptr, kUsageLine},
      {{L"--set", L"Wah=lots", in, out}, 2, nullptr, kUsageLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "first argument " << (c.args.empty() ? "(none)" : Narrow(c.args[0])));
    // Calls RunProgram directly because Render would append the two paths, and some cases need a
    // command line without them, or an empty one.
    const ToolResult r = RunProgram(L"wahwah-render.exe", c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
    // A null expectation is a check too: help and version must leave stderr empty, and a bad
    // command line must leave stdout empty.
    if (c.out)
      EXPECT_NE(r.out.find(c.out), std::string::npos) << Describe(r);
    else
      EXPECT_EQ(r.out, "") << Describe(r);
    if (c.err)
      EXPECT_NE(r.err.find(c.err), std::string::npos) << Describe(r);
    else
      EXPECT_EQ(r.err, "") << Describe(r);
  }
  // Covers all the cases at once: even --help with both paths given must not render.
  EXPECT_EQ(dir.Files(), std::vector<std::wstring>{L"in.wav"});
}

// Writes v low byte first, the order of RIFF sizes. The caller has to make sure that four bytes
// exist at the offset.
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A streaming writer (sox to a pipe, a recorder cut short) leaves sizes it could not go
// back to fix: the data then runs to the end of the file, and the render is the one of
// the finished file.
TEST_F(RenderTool, StreamingSizesReadToTheEndOfTheFile) {
  struct Case {
    const char* name;
    uint32_t riff, data;
  };
  const Case cases[] = {
      {"0xFFFFFFFF both", 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"0 both", 0, 0},
      {"sox to a pipe", 0x7FFFF024u, 0x7FFFF000u},
      {"data 0xFFFFFFFF only", 0, 0xFFFFFFFFu},
  };
  for (Kind kind : {Kind::Pcm16, Kind::Float32}) {
    const std::vector<unsigned char> finished =
        WavBytes(MakeWav(kind, 2, TestSignal(2, 3000, 0.7)));
    WriteBytes(dir.Path(L"finished.wav"), finished);
    // The reference is the render of the same samples with correct sizes; --quiet is left out of
    // the later runs because their summary is examined.
    const ToolResult ref = Render({L"--quiet"}, dir.Path(L"finished.wav"), dir.Path(L"ref.wav"));
    ASSERT_EQ(ref.exitCode, 0u) << Describe(ref);
    // Searches for the chunk's name because its offset depends on the length of fmt, which differs
    // between 16-bit and float files. The string is built from iterators, so zero bytes in the
    // header do not end it.
    const size_t data = std::string(finished.begin(), finished.end()).find("data");
    ASSERT_NE(data, std::string::npos);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", kind " << static_cast<int>(kind));
      std::vector<unsigned char> streamed = finished;
      // The RIFF size is at offset 4, and the data size follows the four letters of the chunk's
      // name.
      Put32(streamed, 4, c.riff);
      Put32(streamed, data + 4, c.data);
      WriteBytes(dir.Path(L"streamed.wav"), streamed);
      const ToolResult r = Render({}, dir.Path(L"streamed.wav"), dir.Path(L"out.wav"));
      ASSERT_EQ(r.exitCode, 0u) << Describe(r);
      // The declared sizes are useless here, so 3000 can only come from the bytes up to the end of
      // the file: 12000 at 4 bytes a frame for 16-bit, 24000 at 8 for float32.
      EXPECT_NE(r.out.find("frames:  3000 "), std::string::npos) << Describe(r);
      EXPECT_TRUE(ReadBytes(dir.Path(L"out.wav")) == ReadBytes(dir.Path(L"ref.wav")));
    }
  }
}

// Tries a folder first as the input, then as the output. The command line is well formed both
// times, so the exit code is 1 and not 2.
TEST_F(RenderTool, ADirectoryIsNoWaveFile) {
  const std::wstring in = Input(GoodFloat());
  CreateDirectoryW(dir.Path(L"folder").c_str(), nullptr);
  const struct {
    std::wstring in, out;
    const char* phrase;
  } cases[] = {
      {dir.Path(L"folder"), dir.Path(L"out.wav"), "folder: is a directory, not a WAVE file"},
      {in, dir.Path(L"folder"), "folder: is a directory; name the output file"},
  };
  for (const auto& c : cases) {
    const ToolResult r = Render({}, c.in, c.out);
    EXPECT_EQ(r.exitCode, 1u) << Describe(r);
    EXPECT_NE(r.err.find(c.phrase), std::string::npos) << Describe(r);
    // The listing is expected to hold only in.wav while the folder exists, so Files() has to leave
    // out subfolders.
    EXPECT_EQ(dir.Files(), std::vector<std::wstring>{L"in.wav"}) << "a file was left behind";
  }
  // RemoveDirectoryW only removes an empty folder.
  RemoveDirectoryW(dir.Path(L"folder").c_str());
}

TEST_F(RenderTool, OutputIntoAMissingFolderFailsWithoutLeftovers) {
  const ToolResult r = Render({}, Input(GoodFloat()), dir.Path(L"no such folder\\out.wav"));
  EXPECT_NE(r.exitCode, 0u);
  EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Files(), std::vector<std::wstring>{L"in.wav"});
}

// A bare number outside the range is pulled to the nearest limit and the render goes on, whereas
// the same mistake written with a unit, such as HighFreq=4.1kHz, is refused with exit code 2. The
// summary must show the clamped values.
TEST_F(RenderTool, OutOfRangeValuesAreClampedWithAWarning) {
  const ToolResult r =
      Render({L"--set", L"LowFreq=5000", L"--set", L"Threshold=-9999", L"--set", L"mode=triggered"},
             Input(GoodFloat()), dir.Path(L"out.wav"));
  ASSERT_EQ(r.exitCode, 0u) << Describe(r);
  EXPECT_NE(
      r.err.find("warning: --set LowFreq=5000: 5000 is out of range for LowFreq; clamped to 4000"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("clamped to -600"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Mode=2 Wah=50 LowFreq=4000 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Threshold=-600 "), std::string::npos) << r.out;
}

// Reads four bytes, low byte first. The top byte is cast before shifting because as an int a value
// of 0x80 or more would be shifted into the sign bit.
uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Saves settings, checks the record byte by byte, loads it into a second run, then tries two
// damaged copies. The layout is a 4-byte length, a 16-byte identifier and 14 values of 4 bytes: 4
// + 16 + 56 = 76.
TEST_F(RenderTool, SettingsRoundTripThroughTheSeventySixByteRecord) {
  const std::wstring in = Input(GoodFloat());
  const ToolResult saved = Render({L"--set", L"Mode=Manual", L"--set", L"Wah=80", L"--set",
                                   L"Mix=37", L"--save-settings", dir.Path(L"s.bin")},
                                  in, dir.Path(L"a.wav"));
  ASSERT_EQ(saved.exitCode, 0u) << Describe(saved);
  const std::vector<unsigned char> record = ReadBytes(dir.Path(L"s.bin"));
  // Must stop the test on failure, as the reads below go up to the last of the 76 bytes.
  ASSERT_EQ(record.size(), 76u);
  EXPECT_EQ(Le32(&record[0]), 76u);
  const unsigned char iid[16] = {0x8F, 0xCD, 0x54, 0xB6, 0xD2, 0x1C, 0x70, 0x4E,
                                 0x8F, 0xB9, 0x01, 0x7C, 0xCC, 0x52, 0xED, 0x68};
  EXPECT_EQ(std::memcmp(&record[4], iid, 16), 0);
  // The values stand in the order of the summary's params line. Mode, Wah and Mix come from the
  // options, the others are the defaults.
  const int want[14] = {0, 80, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 37};
  // Value i starts at 20 + 4 * i, so the last one starts at 72. The cast to a signed type brings
  // back negative values: -11 is stored as 0xFFFFFFF5.
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(static_cast<int32_t>(Le32(&record[20 + 4 * i])), want[i]) << i;

  const ToolResult loaded = Render({L"--settings", dir.Path(L"s.bin")}, in, dir.Path(L"b.wav"));
  ASSERT_EQ(loaded.exitCode, 0u) << Describe(loaded);
  EXPECT_NE(loaded.out.find(
                "Mode=0 Wah=80 LowFreq=784 LowQ=74 LowGain=-11 HighFreq=2020 HighQ=25 "
                "HighGain=-20 Tempo=120 Attack=200 Release=300 Threshold=-200 Output=120 Mix=37"),
            std::string::npos)
      << loaded.out;

  std::vector<unsigned char> foreign = record;
  // Byte 10 lies inside the identifier, which spans 4 to 19. Length and size field stay correct,
  // so the identifier alone must lead to the refusal.
  foreign[10] ^= 1;
  WriteBytes(dir.Path(L"foreign.bin"), foreign);
  const ToolResult refused =
      Render({L"--settings", dir.Path(L"foreign.bin")}, in, dir.Path(L"c.wav"));
  EXPECT_NE(refused.exitCode, 0u);
  EXPECT_NE(refused.err.find("not a kv:Wahwah settings record"), std::string::npos) << refused.err;
  // Drops the last byte while the record still declares 76, so the tool has to look at the real
  // length, 75.
  WriteBytes(dir.Path(L"short.bin"), std::vector<unsigned char>(record.begin(), record.end() - 1));
  const ToolResult shortFile =
      Render({L"--settings", dir.Path(L"short.bin")}, in, dir.Path(L"c.wav"));
  EXPECT_NE(shortFile.exitCode, 0u);
  EXPECT_NE(shortFile.err.find("75 bytes"), std::string::npos) << shortFile.err;
  // Both refused runs name c.wav as their output, so one check covers them.
  EXPECT_FALSE(FileExists(dir.Path(L"c.wav")));
}

TEST_F(RenderTool, BuiltInPresetByName) {
  // --set stands before --preset on the command line on purpose: Wah=3 must still win, which shows
  // that the order of the arguments does not decide.
  const ToolResult r = Render({L"--set", L"Wah=3", L"--preset", L"[1] default WAHWAH"},
                              Input(GoodFloat()), dir.Path(L"out.wav"));
  ASSERT_EQ(r.exitCode, 0u) << Describe(r);
  // The preset comes before each --set.
  EXPECT_NE(r.out.find("Mode=1 Wah=3 LowFreq=784"), std::string::npos) << r.out;
}

}  // namespace
