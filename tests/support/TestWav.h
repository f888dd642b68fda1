// The test's own small WAVE writer and reader, independent of the tool's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class Kind { Pcm16, Float32, Float64 };

struct TestWav {
  uint16_t tag = 3;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t blockAlign = 4;
  uint16_t bits = 32;
  bool extensible = false;  // WAVE_FORMAT_EXTENSIBLE with tag as its subformat
  std::vector<unsigned char> data;
};

// Interleaved samples in -1..1 (16-bit: rounded to s / 32767).
TestWav MakeWav(Kind kind, int channels, const std::vector<double>& samples);
// RIFF, a 16-byte fmt chunk (18 for float, 40 when extensible), data.
std::vector<unsigned char> WavBytes(const TestWav& wav);

struct DecodedWav {
  bool ok = false;
  uint16_t tag = 0, channels = 0, bits = 0, cbSize = 0;
  uint32_t fmtSize = 0, rate = 0;
  std::vector<double> samples;  // 16-bit as s / 32768
  std::vector<unsigned char> data;
};
DecodedWav DecodeWav(const std::vector<unsigned char>& bytes);

// A deterministic test signal: two partials and a little noise, different per channel.
std::vector<double> TestSignal(int channels, int frames, double level);
