/*
 * Builds WAVE files in memory and takes them apart again, so tests can feed a program known audio
 * and check what it writes. MakeWav encodes samples into a TestWav, whose fields a test may alter
 * before WavBytes lays them out as a file; DecodeWav walks a file's chunks back into samples.
 * TestSignal supplies repeatable input for the first step. Nothing is shared between calls.
 */
#include "tests/support/TestWav.h"
#include <cmath>
#include <cstring>

namespace {

// Appends the low bytes of v, least significant first: 0x1234 in 2 bytes becomes 34 12. Get
// reverses this.
void Put(std::vector<unsigned char>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutTag(std::vector<unsigned char>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
uint32_t Get(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

TestWav MakeWav(Kind kind, int channels, const std::vector<double>& samples) {
  TestWav w;
  w.channels = static_cast<uint16_t>(channels);
  w.tag = kind == Kind::Pcm16 ? 1 : 3;
  w.bits = kind == Kind::Pcm16 ? 16 : kind == Kind::Float32 ? 32 : 64;
  w.blockAlign = static_cast<uint16_t>(w.bits / 8 * channels);
  for (double x : samples) {
    unsigned char b[8];
    if (kind == Kind::Pcm16) {
      // Scaling by 32767 keeps 1.0 within int16_t. DecodeWav divides by 32768, so 1.0 comes back
      // as 32767/32768, while 0.5 rounds from 16383.5 to 16384 and comes back exact.
      int16_t s = static_cast<int16_t>(std::lround(x * 32767.0));
      std::memcpy(b, &s, 2);
    } else if (kind == Kind::Float32) {
      float s = static_cast<float>(x);
      std::memcpy(b, &s, 4);
    } else {
      std::memcpy(b, &x, 8);
    }
    w.data.insert(w.data.end(), b, b + w.bits / 8);
  }
  return w;
}

std::vector<unsigned char> WavBytes(const TestWav& w) {
  const bool isFloat = w.tag == 3;
  std::vector<unsigned char> b;
  PutTag(b, "RIFF");
  // Holds the place of the RIFF size, which is known only once the data is appended and is patched
  // in at the end.
  Put(b, 0, 4);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put(b, w.extensible ? 40 : isFloat ? 18 : 16, 4);
  Put(b, w.extensible ? 0xFFFE : w.tag, 2);
  Put(b, w.channels, 2);
  Put(b, w.rate, 4);
  Put(b, w.rate * w.blockAlign, 4);
  Put(b, w.blockAlign, 2);
  Put(b, w.bits, 2);
  if (w.extensible) {
    // cbSize, valid bits, channel mask, then the subformat GUID {0000tttt-0000-0010-8000-00AA00389B71}.
    static const unsigned char tail[14] = {0, 0, 0,    0, 0x10, 0,    0x80,
                                           0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    // The 22 extra bytes are 2 for valid bits, 4 for the channel mask and 16 for the GUID; with
    // the 18 before them they make the chunk size of 40.
    Put(b, 22, 2);
    Put(b, w.bits, 2);
    // Mask 3 is front left plus front right; 4 is front centre.
    Put(b, w.channels == 2 ? 3 : 4, 4);
    Put(b, w.tag, 2);
    b.insert(b.end(), tail, tail + 14);
  } else if (isFloat) {
    Put(b, 0, 2);
  }
  PutTag(b, "data");
  Put(b, static_cast<uint32_t>(w.data.size()), 4);
  b.insert(b.end(), w.data.begin(), w.data.end());
  // The RIFF size leaves out the tag and the size field themselves, 8 bytes in all.
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(&b[4], &riff, 4);
  return b;
}

// On failure ok stays false, though fields read before the failure keep their values.
DecodedWav DecodeWav(const std::vector<unsigned char>& b) {
  DecodedWav d;
  if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0)
    return d;
  bool haveFmt = false, haveData = false;
  for (size_t pos = 12; pos + 8 <= b.size();) {
    const uint32_t size = Get(&b[pos + 4], 4);
    // The loop condition guarantees pos + 8 <= b.size(), so this subtraction cannot wrap, whereas
    // adding a huge size to pos could where size_t is 32 bits.
    if (size > b.size() - pos - 8) return d;
    const unsigned char* body = &b[pos + 8];
    if (std::memcmp(&b[pos], "fmt ", 4) == 0 && size >= 16) {
      haveFmt = true;
      d.fmtSize = size;
      d.tag = static_cast<uint16_t>(Get(body, 2));
      d.channels = static_cast<uint16_t>(Get(body + 2, 2));
      d.rate = Get(body + 4, 4);
      d.bits = static_cast<uint16_t>(Get(body + 14, 2));
      if (size >= 18) d.cbSize = static_cast<uint16_t>(Get(body + 16, 2));
    } else if (std::memcmp(&b[pos], "data", 4) == 0) {
      haveData = true;
      d.data.assign(body, body + size);
    }
    // Chunks start on even offsets: a 5-byte body advances pos by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  if (!haveFmt || !haveData || d.bits == 0) return d;
  const size_t width = d.bits / 8;
  // A format that matches no branch, such as the extensible tag 0xFFFE, yields no samples but
  // still ends with ok set and the raw data kept.
  for (size_t i = 0; i + width <= d.data.size(); i += width) {
    if (d.tag == 1 && d.bits == 16) {
      int16_t s;
      std::memcpy(&s, &d.data[i], 2);
      d.samples.push_back(s / 32768.0);
    } else if (d.tag == 3 && d.bits == 32) {
      float s;
      std::memcpy(&s, &d.data[i], 4);
      d.samples.push_back(s);
    } else if (d.tag == 3 && d.bits == 64) {
      double s;
      std::memcpy(&s, &d.data[i], 8);
      d.samples.push_back(s);
    }
  }
  d.ok = true;
  return d;
}

std::vector<double> TestSignal(int channels, int frames, double level) {
  std::vector<double> s;
  uint32_t seed = 1;
  const double twoPi = 6.283185307179586;
  for (int n = 0; n < frames; ++n) {
    for (int c = 0; c < channels; ++c) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits of the seed map to -1 up to just under 1, then shrink to 5 percent. The
      // fixed starting seed makes every call repeat the same noise.
      const double noise = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.05;
      const double x = 0.6 * std::sin(twoPi * (220.0 + 110.0 * c) * n / 44100.0) +
                       0.3 * std::sin(twoPi * 1375.0 * n / 44100.0 + 1.0 + c) + noise;
      // Silent stretches (every other 2048 frames, fading) exercise the triggered mode.
      const double gate = ((n / 2048) % 2) ? 0.05 : 1.0;
      s.push_back(x * level * gate);
    }
  }
  return s;
}
