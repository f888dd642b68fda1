// Engine throughput per format, layout and sweep mode, in 1024-frame blocks at
// 44100 Hz, on the frame-loop path the processor gets (and float32 stereo on the SSE2
// path every processor has, and on the AVX2 path when AVX-512 is chosen), against the cost of
// one library sin and cos per frame.
//   BENCH name=engine.path path=<sse2|avx2|avx512>
//   BENCH name=engine.sse2.float32.stereo.<mode> ns_per_frame=<x> realtime=<y>
//   BENCH name=engine.avx2.float32.stereo.<mode> ns_per_frame=<x> realtime=<y>  (AVX-512 chosen)
//   BENCH name=engine.<format>.<channels>.<mode> ns_per_frame=<x> realtime=<y>
//   BENCH name=libm.sin_cos ns_per_frame=<x>
// With --input FILE.wav (stereo, 16-bit or float32), only the float32 stereo lines of the
// three paths, over that file's frames in 1024-frame blocks instead: scripts/run-peers
// sets them against other authors' plug-ins run over the same file.
//   BENCH name=engine.input frames=<n>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/TestEngine.h"
#include "bench/common/Seconds.h"
#include "bench/common/StereoWav.h"
#include "engine/AudioTransform.h"
#include "engine/BlockProcess.h"
#include "tests/support/WaveFormat.h"

namespace {

constexpr DWORD kBlockFrames = 1024;
constexpr int kBlocks = 1000;  // about 23 s of audio per case
constexpr int kRepeats = 3;    // best of three against scheduling noise
constexpr double kRate = 44100.0;

// A block of music-like input that crosses the trigger threshold now and then.
std::vector<double> Source(int channels) {
  std::vector<double> x(kBlockFrames * channels);
  for (DWORD n = 0; n < kBlockFrames; ++n)
    for (int ch = 0; ch < channels; ++ch)
      x[n * channels + ch] =
          (n < 512 ? 0.6 : 0.02) * std::sin(n * (0.031 + 0.007 * ch)) + 0.1 * std::sin(n * 0.19);
  return x;
}

enum Format { kPcm16, kFloat32, kFloat64 };

// One block the way the filter's transform does it.
void RunBlock(engine_test::TestEngine& engine, Format format, int channels,
              const std::vector<double>& source, std::vector<INT16>& pcm, std::vector<float>& f32,
              std::vector<double>& f64) {
  const DWORD count = kBlockFrames * channels;
  switch (format) {
    case kPcm16: {
      for (DWORD i = 0; i < count; ++i) pcm[i] = static_cast<INT16>(source[i] * 32767.0);
      engine.ProcessPcm16(pcm.data(), kBlockFrames);
      break;
    }
    case kFloat32:
      for (DWORD i = 0; i < count; ++i) f32[i] = static_cast<float>(source[i]);
      engine.ProcessFloat(f32.data(), kBlockFrames);
      break;
    case kFloat64:
      std::memcpy(f64.data(), source.data(), count * sizeof(double));
      engine.ProcessDouble(f64.data(), kBlockFrames);
      break;
  }
}

// A stream of the format starts, every setting at its initial value but "Mode".
void StartEngine(engine_test::TestEngine* engine, const WAVEFORMATEX& wfx, int mode) {
  ParamBlock params;
  InitialParamBlock(&params);
  params.v[kParamMode] = mode;
  engine->SetAllParams(&params);
  engine->SetFormat(&wfx);
  engine->StartStream(&wfx);
}

double EngineNsPerFrame(Format format, int channels, int mode) {
  static const WORD kBits[] = {16, 32, 64};
  const WAVEFORMATEX wfx =
      MakeWaveFormat(format == kPcm16 ? WAVE_FORMAT_PCM : WAVE_FORMAT_IEEE_FLOAT,
                     static_cast<WORD>(channels), 44100, kBits[format]);

  engine_test::TestEngine engine;
  StartEngine(&engine, wfx, mode);

  const std::vector<double> source = Source(channels);
  std::vector<INT16> pcm(kBlockFrames * channels);
  std::vector<float> f32(kBlockFrames * channels);
  std::vector<double> f64(kBlockFrames * channels);
  double best = 1e30;
  for (int r = 0; r < kRepeats; ++r) {
    const double start = Seconds();
    for (int b = 0; b < kBlocks; ++b) RunBlock(engine, format, channels, source, pcm, f32, f64);
    const double elapsed = Seconds() - start;
    if (elapsed < best) best = elapsed;
  }
  return best * 1e9 / (static_cast<double>(kBlocks) * kBlockFrames);
}

volatile double gSink;
volatile double gStart = 0.05;

// One library sin and one cos per frame, over the same number of frames; the
// arguments come from a volatile and the results go to one, so nothing folds away.
double LibmNsPerFrame() {
  const double step = 2.9 / (static_cast<double>(kBlocks) * kBlockFrames);
  double best = 1e30;
  for (int r = 0; r < kRepeats; ++r) {
    double x = gStart, sum = 0.0;
    const double start = Seconds();
    for (int b = 0; b < kBlocks; ++b) {
      for (DWORD n = 0; n < kBlockFrames; ++n) {
        sum += std::sin(x) + std::cos(x);
        x += step;
      }
    }
    const double elapsed = Seconds() - start;
    gSink = sum;
    if (elapsed < best) best = elapsed;
  }
  return best * 1e9 / (static_cast<double>(kBlocks) * kBlockFrames);
}

// The engine over the whole input in float32 stereo blocks, each copied from it.
double InputNsPerFrame(const std::vector<float>& input, int mode) {
  const WAVEFORMATEX wfx = MakeWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
  const size_t blocks = input.size() / 2 / kBlockFrames;
  std::vector<float> block(kBlockFrames * 2);
  double best = 1e30;
  for (int r = 0; r < kRepeats; ++r) {
    engine_test::TestEngine engine;
    StartEngine(&engine, wfx, mode);
    const double start = Seconds();
    for (size_t n = 0; n < blocks; ++n) {
      std::memcpy(block.data(), input.data() + n * block.size(), block.size() * sizeof(float));
      engine.ProcessFloat(block.data(), kBlockFrames);
    }
    const double elapsed = Seconds() - start;
    if (elapsed < best) best = elapsed;
  }
  return best * 1e9 / (static_cast<double>(blocks) * kBlockFrames);
}

const char* const kModes[] = {"manual", "autowah", "triggered"};

// The float32 stereo lines of the SSE2 and AVX2 paths when the chosen one is another, the
// SSE2 path's first (see main), then the chosen path's when withChosen.
template <typename Measure>
void PathLines(BlockPath chosen, bool withChosen, Measure ns) {
  const auto lines = [&](const char* prefix) {
    for (int mode = 0; mode < 3; ++mode) {
      const double x = ns(mode);
      std::printf("BENCH name=engine.%sfloat32.stereo.%s ns_per_frame=%.2f realtime=%.0f\n", prefix,
                  kModes[mode], x, 1e9 / x / kRate);
      std::fflush(stdout);
    }
  };
  if (chosen != BlockPath::kSse2 && SelectBlockPath(BlockPath::kSse2)) {
    lines("sse2.");
    SelectBlockPath(chosen);
  }
  if (chosen == BlockPath::kAvx512 && SelectBlockPath(BlockPath::kAvx2)) {
    lines("avx2.");
    SelectBlockPath(chosen);
  }
  if (withChosen) lines("");
}

}  // namespace

int main(int argc, char** argv) {
  static const char* const kFormats[] = {"pcm16", "float32", "float64"};
  static const char* const kLayouts[] = {"mono", "stereo"};
  const BlockPath chosen = CurrentBlockPath();
  std::printf("BENCH name=engine.path path=%s\n", BlockPathName(chosen));
  if (argc == 3 && std::strcmp(argv[1], "--input") == 0) {
    const std::vector<float> input = ReadStereoWav(argv[2]);
    if (input.size() < 2 * kBlockFrames) {
      std::fprintf(stderr, "bench-engine: %s is no stereo 16-bit or float32 WAVE file\n", argv[2]);
      return 2;
    }
    std::printf("BENCH name=engine.input frames=%u\n",
                static_cast<unsigned>(input.size() / 2 / kBlockFrames * kBlockFrames));
    PathLines(chosen, true, [&](int mode) { return InputNsPerFrame(input, mode); });
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: bench-engine [--input STEREO.wav]\n");
    return 2;
  }
  // The SSE2 and AVX2 lines first, before the chosen path's AVX code has run: after it,
  // older SSE encodings run slower for a while, which no processor without AVX2 (the
  // SSE2 path's users) ever sees. The chosen path's float32 stereo lines come below.
  PathLines(chosen, false, [](int mode) { return EngineNsPerFrame(kFloat32, 2, mode); });
  for (int format = 0; format < 3; ++format) {
    for (int channels = 1; channels <= 2; ++channels) {
      for (int mode = 0; mode < 3; ++mode) {
        const double ns = EngineNsPerFrame(static_cast<Format>(format), channels, mode);
        std::printf("BENCH name=engine.%s.%s.%s ns_per_frame=%.2f realtime=%.0f\n",
                    kFormats[format], kLayouts[channels - 1], kModes[mode], ns, 1e9 / ns / kRate);
        std::fflush(stdout);
      }
    }
  }
  std::printf("BENCH name=libm.sin_cos ns_per_frame=%.2f\n", LibmNsPerFrame());
  return 0;
}
