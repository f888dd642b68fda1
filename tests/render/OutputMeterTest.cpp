// The render summary's peaks and clip counts, against the plain per-sample rule:
// peak = the largest magnitude (a NaN never counts), clip = a float beyond -1..1 or a
// 16-bit sample at either limit; per channel, across several Add calls, for every
// length (the meter takes several samples at a time and the rest one by one).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "tools/render/OutputMeter.h"

namespace {

struct Expected {
  double peak[2] = {0.0, 0.0};
  uint64_t clips[2] = {0, 0};
};

AudioFormat Format(SampleFormat sample, int channels) {
  AudioFormat f;
  f.sample = sample;
  f.channels = channels;
  f.samplesPerSec = 44100;
  return f;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Values that sit on every rule's edge, in an order that puts each in both lanes.
const double kFloatValues[] = {0.25,      -0.5, 1.0,   -1.0, kNaN,  0.0,   -0.0,
                               1.0000001, -3.0, kInf,  0.75, -kInf, 1e-30, -0.999999,
                               2.0,       kNaN, 0.125, -1.5, 0.5};
const int16_t kPcmValues[] = {0,      1,     -1,     32767, -32768, 32766,
                              -32767, 12345, -20000, 32767, -32768, 7};

template <typename T>
void CheckFloat(SampleFormat sample, int channels) {
  const size_t count = sizeof kFloatValues / sizeof kFloatValues[0];
  for (size_t length = 0; length <= 4 * count; ++length) {
    const size_t frames = length / channels;
    std::vector<T> data(frames * channels);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<T>(kFloatValues[i % count]);
    Expected want;
    for (size_t i = 0; i < data.size(); ++i) {
      const int c = static_cast<int>(i % channels);
      const double v = std::fabs(static_cast<double>(data[i]));
      if (v > want.peak[c]) want.peak[c] = v;
      if (v > 1.0) ++want.clips[c];
    }
    OutputMeter meter(Format(sample, channels));
    const size_t half = frames / 2;  // two calls, the second from an odd frame on
    meter.Add(data.data(), half);
    meter.Add(data.data() + half * channels, frames - half);
    for (int c = 0; c < channels; ++c) {
      EXPECT_EQ(meter.Peak(c), want.peak[c]) << "length " << length << ", channel " << c;
      EXPECT_EQ(meter.Clips(c), want.clips[c]) << "length " << length << ", channel " << c;
    }
  }
}

TEST(OutputMeter, FloatPeaksAndClipsPerChannel) {
  for (int channels = 1; channels <= 2; ++channels) {
    CheckFloat<float>(SampleFormat::Float32, channels);
    CheckFloat<double>(SampleFormat::Float64, channels);
  }
}

// 16-bit samples: the values cycled up to four times the list's length, and a run long
// enough that every lane's count of samples at the limits passes 16 bits.
TEST(OutputMeter, SixteenBitClipsAtTheLimits) {
  const size_t count = sizeof kPcmValues / sizeof kPcmValues[0];
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 4 * count; ++length) lengths.push_back(length);
  lengths.push_back(1200001);
  for (int channels = 1; channels <= 2; ++channels) {
    for (size_t length : lengths) {
      const size_t frames = length / channels;
      std::vector<int16_t> data(frames * channels);
      for (size_t i = 0; i < data.size(); ++i)
        data[i] = length > 4 * count ? (i % 3 ? 32767 : -32768) : kPcmValues[i % count];
      Expected want;
      for (size_t i = 0; i < data.size(); ++i) {
        const int c = static_cast<int>(i % channels);
        const double v = std::fabs(data[i] / 32768.0);
        if (v > want.peak[c]) want.peak[c] = v;
        if (data[i] == 32767 || data[i] == -32768) ++want.clips[c];
      }
      OutputMeter meter(Format(SampleFormat::Pcm16, channels));
      const size_t half = frames / 2;  // two calls, the second from an odd frame on
      meter.Add(data.data(), half);
      meter.Add(data.data() + half * channels, frames - half);
      for (int c = 0; c < channels; ++c) {
        EXPECT_EQ(meter.Peak(c), want.peak[c]) << "length " << length << ", channel " << c;
        EXPECT_EQ(meter.Clips(c), want.clips[c]) << "length " << length << ", channel " << c;
      }
    }
  }
}

}  // namespace
