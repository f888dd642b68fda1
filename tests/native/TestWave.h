// What the test hosts share: failing with a message, stereo float32 WAV files, and the
// options of a render.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test_wave {

// A failed expectation: prints the message and exits 1.
[[noreturn]] void Fail(const std::string& message);
inline void Expect(bool ok, const std::string& message) {
  if (!ok) Fail(message);
}

// Stereo float32 WAV files (format 3 or extensible float), frames interleaved.
struct Wave {
  uint32_t rate = 0;
  std::vector<float> frames;  // L R L R ...
};
Wave ReadWave(const std::string& path);
void WriteWave(const std::string& path, const Wave& wave);

// A render's options after its files: [--block N] [--set Name=value]...; fails on any other.
struct RenderOptions {
  int block = 512;  // as given: the host checks it
  std::vector<std::pair<std::string, double>> sets;
};
RenderOptions ParseRenderOptions(int argc, char** argv, int first);

}  // namespace test_wave
