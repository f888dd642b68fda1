// wahwah-render on a 60-second stereo riff (1024-frame media samples), timed from the
// graph's Run to the end of the stream as the tool's summary reports it; the best of
// five runs, the two formats taking turns:
//   BENCH name=render.wav ns_per_frame=<x> realtime=<y>         (float32 stream)
//   BENCH name=render.wav.pcm16 ns_per_frame=<x> realtime=<y>   (16-bit stream)
// scripts/run-bench sets them against the engine's figures of the same run
// (BENCH name=render.vs_engine, render.vs_engine.pcm16).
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
  static const wchar_t* const kFormats[] = {L"float32", L"pcm16"};
  static const char* const kNames[] = {"render.wav", "render.wav.pcm16"};
  double best[2] = {1e30, 1e30}, frames = 0.0;
  for (int run = 0; run < 5; ++run) {
    for (int f = 0; f < 2; ++f) {
      const ToolResult r = RunProgram(L"wahwah-render.exe", {L"--format", kFormats[f], in, out});
      const double wall = SummaryNumber(r.out, "time:");
      frames = SummaryNumber(r.out, "frames:");
      if (r.exitCode != 0 || wall <= 0.0 || frames <= 0.0) {
        fprintf(stderr, "bench-render: wahwah-render failed:\n%s%s\n", r.out.c_str(),
                r.err.c_str());
        return 1;
      }
      if (wall < best[f]) best[f] = wall;
    }
  }
  for (int f = 0; f < 2; ++f)
    printf("BENCH name=%s ns_per_frame=%.1f realtime=%.1f\n", kNames[f], best[f] * 1e9 / frames,
           frames / 44100.0 / best[f]);
  return 0;
}
