// What the test hosts share: failing with a message, and stereo float32 WAV files.
#pragma once
#include <cstdint>
#include <string>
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

}  // namespace test_wave
