// The engine core built natively (g++ on Linux, the plug-ins' build) through the
// plug-ins' stream path: float32 stereo in 1024-frame blocks at 44100 Hz, per sweep
// mode, on the frame-loop path the processor gets (and on the SSE2 path every processor
// has, when that is not the one chosen). The same input and blocks as the Windows
// engine benchmark, so the figures stand beside its engine.float32.stereo.<mode>.
//   BENCH name=native.engine.path path=<sse2|avx2|avx512>
//   BENCH name=native.engine.sse2.float32.stereo.<mode> ns_per_frame=<x> realtime=<y>
//   BENCH name=native.engine.float32.stereo.<mode> ns_per_frame=<x> realtime=<y>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/BlockProcess.h"
#include "engine/ParamTable.h"
#include "plugin/WahStream.h"

namespace {

constexpr uint32_t kBlockFrames = 1024;
constexpr int kBlocks = 1000;  // about 23 s of audio per case
constexpr int kRepeats = 3;    // best of three against scheduling noise
constexpr double kRate = 44100.0;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A block of music-like input that crosses the trigger threshold now and then.
std::vector<float> Source() {
  std::vector<float> x(2 * kBlockFrames);
  for (uint32_t n = 0; n < kBlockFrames; ++n)
    for (int ch = 0; ch < 2; ++ch)
      x[2 * n + ch] = static_cast<float>(
          (n < 512 ? 0.6 : 0.02) * std::sin(n * (0.031 + 0.007 * ch)) + 0.1 * std::sin(n * 0.19));
  return x;
}

double NsPerFrame(int mode) {
  WahStream stream;
  stream.SetParam(kParamMode, mode);
  stream.Start(kRate);
  const std::vector<float> source = Source();
  std::vector<float> block(source.size());
  double best = 1e30;
  for (int r = 0; r < kRepeats; ++r) {
    const double start = Seconds();
    for (int b = 0; b < kBlocks; ++b) {
      block = source;
      stream.Process(block.data(), kBlockFrames);
    }
    const double elapsed = Seconds() - start;
    if (elapsed < best) best = elapsed;
  }
  return best * 1e9 / (static_cast<double>(kBlocks) * kBlockFrames);
}

void Report(const char* prefix, int mode) {
  static const char* const kModes[] = {"manual", "autowah", "triggered"};
  const double ns = NsPerFrame(mode);
  std::printf("BENCH name=%s.float32.stereo.%s ns_per_frame=%.2f realtime=%.0f\n", prefix,
              kModes[mode], ns, 1e9 / ns / kRate);
  std::fflush(stdout);
}

}  // namespace

int main() {
  const BlockPath chosen = CurrentBlockPath();
  std::printf("BENCH name=native.engine.path path=%s\n", BlockPathName(chosen));
  // SSE2 first, before any AVX code has run (as the Windows benchmark does).
  if (chosen != BlockPath::kSse2 && SelectBlockPath(BlockPath::kSse2)) {
    for (int mode = 0; mode < kModeCount; ++mode) Report("native.engine.sse2", mode);
    SelectBlockPath(chosen);
  }
  for (int mode = 0; mode < kModeCount; ++mode) Report("native.engine", mode);
  return 0;
}
