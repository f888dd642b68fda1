// The samples of a 16-bit PCM or 32-bit float stereo WAVE file as interleaved floats
// (16-bit ones over 32768), for the benchmarks that run a file: bench-engine --input and
// the peers' host (bench/peers). Empty when the file is none of those.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

inline std::vector<float> ReadStereoWav(const char* path) {
  std::vector<unsigned char> bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
      bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
  }
  const auto u16 = [&](size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
  const auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  std::vector<float> samples;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return samples;
  unsigned tag = 0, channels = 0, bits = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8;
    if (size > bytes.size() - body) break;
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
      tag = u16(body);
      channels = u16(body + 2);
      bits = u16(body + 14);
      if (tag == 0xFFFE && size >= 26) tag = u16(body + 24);
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      if (channels != 2 || !((tag == 1 && bits == 16) || (tag == 3 && bits == 32))) break;
      samples.resize(size / (bits / 8) / 2 * 2);  // whole frames
      for (size_t i = 0; i < samples.size(); ++i) {
        if (bits == 16) {
          samples[i] = static_cast<float>(static_cast<int16_t>(u16(body + 2 * i))) / 32768.0f;
        } else {
          const uint32_t raw = u32(body + 4 * i);
          std::memcpy(&samples[i], &raw, sizeof raw);
        }
      }
      break;
    }
    at = body + size + (size & 1);
  }
  return samples;
}
