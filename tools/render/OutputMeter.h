// Peaks and clipped samples of what reaches the output file, per channel.
#pragma once
#include <cstddef>
#include <cstdint>
#include "tools/render/AudioFormat.h"

class OutputMeter {
public:
  explicit OutputMeter(const AudioFormat& format) : m_format(format) {}
  // Whole frames in the meter's format.
  void Add(const void* data, size_t frames);
  // Largest magnitude relative to full scale (1.0 = 0 dBFS).
  double Peak(int channel) const { return m_peak[channel]; }
  // Float: samples beyond -1..1; 16-bit: samples at the limits, which the
  // conversion saturated to.
  uint64_t Clips(int channel) const { return m_clips[channel]; }

private:
  AudioFormat m_format;
  double m_peak[2] = {0.0, 0.0};
  uint64_t m_clips[2] = {0, 0};
};
