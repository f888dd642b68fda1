#include "tools/render/OutputMeter.h"
#include <cmath>
#include <cstring>

namespace {

template <typename T>
void Scan(const unsigned char* bytes, size_t frames, int channels, double scale, double* peak,
          uint64_t* clips) {
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      T s;
      std::memcpy(&s, bytes + (f * channels + c) * sizeof(T), sizeof(T));
      const double v = std::fabs(static_cast<double>(s)) * scale;
      if (v > peak[c]) peak[c] = v;
      if (v > 1.0) ++clips[c];
    }
  }
}

void ScanPcm16(const unsigned char* bytes, size_t frames, int channels, double* peak,
               uint64_t* clips) {
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      int16_t s;
      std::memcpy(&s, bytes + (f * channels + c) * 2, 2);
      const double v = std::fabs(s / 32768.0);
      if (v > peak[c]) peak[c] = v;
      if (s == 32767 || s == -32768) ++clips[c];
    }
  }
}

}  // namespace

void OutputMeter::Add(const void* data, size_t frames) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  switch (m_format.sample) {
    case SampleFormat::Pcm16:
      ScanPcm16(bytes, frames, m_format.channels, m_peak, m_clips);
      break;
    case SampleFormat::Float32:
      Scan<float>(bytes, frames, m_format.channels, 1.0, m_peak, m_clips);
      break;
    case SampleFormat::Float64:
      Scan<double>(bytes, frames, m_format.channels, 1.0, m_peak, m_clips);
      break;
  }
}
