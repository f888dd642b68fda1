// BENCH name=render.wav: wahwah-render on a 60-second stereo riff (float32 stream,
// 1024-frame media samples), timed from the graph's Run to the end of the stream as
// the tool's summary reports it; the best of three runs. scripts/run-bench sets it
// against the engine's figure of the same run (BENCH name=render.vs_engine).
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "tests/support/ToolRunner.h"

namespace {

// The number after `key` in the tool's summary, or a negative value.
double SummaryNumber(const std::string& text, const char* key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + std::strlen(key));
}

}  // namespace

int main() {
  ScratchFolder dir;
  const std::wstring in = dir.Path(L"riff60.wav"), out = dir.Path(L"out.wav");
  const ToolResult riff = RunProgram(L"wahwah-riff.exe", {L"--seconds", L"60", in});
  if (riff.exitCode != 0) {
    fprintf(stderr, "bench-render: wahwah-riff failed: %s\n", riff.err.c_str());
    return 1;
  }
  double best = 1e30, frames = 0.0;
  for (int run = 0; run < 3; ++run) {
    const ToolResult r = RunProgram(L"wahwah-render.exe", {L"--format", L"float32", in, out});
    const double wall = SummaryNumber(r.out, "time:");
    frames = SummaryNumber(r.out, "frames:");
    if (r.exitCode != 0 || wall <= 0.0 || frames <= 0.0) {
      fprintf(stderr, "bench-render: wahwah-render failed:\n%s%s\n", r.out.c_str(), r.err.c_str());
      return 1;
    }
    if (wall < best) best = wall;
  }
  printf("BENCH name=render.wav ns_per_frame=%.1f realtime=%.1f\n", best * 1e9 / frames,
         frames / 44100.0 / best);
  return 0;
}
