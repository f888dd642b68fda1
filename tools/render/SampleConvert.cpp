/*
 * Converts a run of samples by way of double: Load widens one sample, Store narrows it to the
 * target format, and ConvertSamples walks the input with one byte stride for each side. Equal
 * formats bypass both and are copied byte for byte.
 */
#include "tools/render/SampleConvert.h"
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// memcpy reads the bytes without requiring p to be aligned. Every 16-bit and float value fits a
// double exactly.
double Load(const unsigned char* p, SampleFormat f) {
  switch (f) {
    case SampleFormat::Pcm16: {
      int16_t s;
      std::memcpy(&s, p, 2);
      return s * 0.000030517578125;
    }
    case SampleFormat::Float32: {
      float s;
      std::memcpy(&s, p, 4);
      return s;
    }
    default: {
      double s;
      std::memcpy(&s, p, 8);
      return s;
    }
  }
}

void Store(double v, unsigned char* p, SampleFormat f) {
  switch (f) {
    case SampleFormat::Pcm16: {
      // 0.5 becomes 16384 and 1.0, scaled to 32768, is clamped to 32767. NaN fails the first
      // comparison and becomes -32768.
      double scaled = v * 32768.0;
      // Compare in double first so huge values and NaN never reach the conversion.
      int16_t s = !(scaled > -32768.0) ? -32768
                  : scaled >= 32767.0  ? 32767
                                       : static_cast<int16_t>(static_cast<int32_t>(scaled));
      std::memcpy(p, &s, 2);
      break;
    }
    case SampleFormat::Float32: {
      float s = static_cast<float>(v);
      std::memcpy(p, &s, 4);
      break;
    }
    default: std::memcpy(p, &v, 8); break;
  }
}

}  // namespace

bool ConvertSamples(const unsigned char* in, size_t count, SampleFormat from, SampleFormat to,
                    std::vector<unsigned char>* out) {
  const size_t inSize = static_cast<size_t>(BytesPerSample(from));
  const size_t outSize = static_cast<size_t>(BytesPerSample(to));
  try {
    out->resize(count * outSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (from == to) {
    // With no samples either pointer may be null, which memcpy does not allow.
    if (count) std::memcpy(out->data(), in, count * inSize);
    return true;
  }
  unsigned char* dst = out->data();
  for (size_t i = 0; i < count; ++i) Store(Load(in + i * inSize, from), dst + i * outSize, to);
  return true;
}
