/*
 * Reads and writes the stereo float WAV files of the test hosts and parses their render options.
 * Errors end the process through Fail, so callers get a usable result or none at all. Samples are
 * copied as raw memory, which matches the file only on a little-endian machine.
 */
#include "tests/native/TestWave.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace test_wave {

// std::exit does not unwind the stack, so destructors of the callers' local objects do not run
// after a failure.
void Fail(const std::string& message) {
  std::fprintf(stderr, "FAIL: %s\n", message.c_str());
  std::exit(1);
}

namespace {

// The top byte is widened first, since shifting 0x80 or more by 24 would overflow int. Bytes 44 AC
// 00 00 give 44100.
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

Wave ReadWave(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Expect(file.good(), "cannot open " + path);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  Expect(data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 &&
             std::memcmp(data.data() + 8, "WAVE", 4) == 0,
         path + " is not a WAV file");
  Wave wave;
  bool format = false, body = false;
  for (size_t pos = 12; pos + 8 <= data.size();) {
    const uint32_t size = Le32(&data[pos + 4]);
    const uint8_t* chunk = &data[pos + 8];
    // Clamps a declared size that runs past the end of the file, so a truncated data chunk still
    // yields the samples present.
    const size_t avail = data.size() - pos - 8 < size ? data.size() - pos - 8 : size;
    if (std::memcmp(&data[pos], "fmt ", 4) == 0 && avail >= 16) {
      const uint16_t tag = Le16(chunk), channels = Le16(chunk + 2), bits = Le16(chunk + 14);
      Expect((tag == 3 || tag == 0xFFFE) && channels == 2 && bits == 32,
             path + " is not stereo 32-bit float");
      wave.rate = Le32(chunk + 4);
      format = true;
    } else if (std::memcmp(&data[pos], "data", 4) == 0) {
      // Keeps whole frames only: 20 bytes become 2 frames, 4 floats, and the last 4 bytes are
      // dropped.
      wave.frames.resize(avail / 8 * 2);
      std::memcpy(wave.frames.data(), chunk, wave.frames.size() * sizeof(float));
      body = true;
    }
    // RIFF pads odd chunks to an even length: a size of 5 advances 14 bytes.
    pos += 8 + static_cast<size_t>(size) + (size & 1);
  }
  Expect(format && body, path + " has no fmt or data chunk");
  return wave;
}

void WriteWave(const std::string& path, const Wave& wave) {
  const uint32_t bytes = static_cast<uint32_t>(wave.frames.size() * sizeof(float));
  std::vector<uint8_t> head(44);
  auto put32 = [&head](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&head](size_t at, uint16_t v) {
    head[at] = static_cast<uint8_t>(v);
    head[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  std::memcpy(&head[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. For 512
  // frames, 4096 bytes of samples, it is 4132.
  put32(4, 36 + bytes);
  std::memcpy(&head[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 3);
  put16(22, 2);
  put32(24, wave.rate);
  put32(28, wave.rate * 8);
  put16(32, 8);
  put16(34, 32);
  std::memcpy(&head[36], "data", 4);
  put32(40, bytes);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(head.data()), head.size());
  file.write(reinterpret_cast<const char*>(wave.frames.data()), bytes);
  Expect(file.good(), "cannot write " + path);
}

RenderOptions ParseRenderOptions(int argc, char** argv, int first) {
  RenderOptions options;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--block" && i + 1 < argc) {
      options.block = std::atoi(argv[++i]);
    } else if (arg == "--set" && i + 1 < argc) {
      const std::string s = argv[++i];
      // Splits at the first equals sign. atof turns text that is no number into 0 without failing.
      const size_t eq = s.find('=');
      if (eq == std::string::npos) Fail("--set wants Name=value: " + s);
      options.sets.emplace_back(s.substr(0, eq), std::atof(s.c_str() + eq + 1));
    } else {
      Fail("unknown argument " + arg);
    }
  }
  return options;
}

}  // namespace test_wave
