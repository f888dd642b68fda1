#include "tools/render/DemoRiff.h"
#include <cmath>
#include <cstdint>
#include <memory>
#include "tools/render/PluckedString.h"

namespace {

const double kRate = 44100.0;
const double kEighth = 0.3;  // seconds: eighth notes at 100 BPM, the demo's Auto Wah tempo

// One bar of eighth notes as MIDI note numbers (0 = rest): a funk line in E minor.
const int kBar[4][8] = {
    {40, 0, 40, 43, 45, 0, 43, 40},
    {40, 0, 40, 43, 47, 45, 43, 45},
    {40, 0, 40, 43, 45, 0, 50, 47},
    {45, 43, 40, 0, 38, 40, 43, 40},
};

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

struct Voice {
  std::unique_ptr<PluckedString> left, right;
  size_t start, length;
};

// Each note rings until the next one on the same string; the two channels use
// slightly different strings so the riff is stereo.
std::vector<Voice> ScoreFor(size_t frames) {
  std::vector<Voice> voices;
  const size_t step = static_cast<size_t>(kEighth * kRate);
  uint32_t seed = 12345;
  // A short silence first: the effect's filter starts from rest, and a loud first
  // sample would ring through it before the sweep's gain applies.
  const size_t leadIn = static_cast<size_t>(0.1 * kRate);
  for (size_t i = 0, t = leadIn; t < frames; ++i, t += step) {
    const int note = kBar[(i / 8) % 4][i % 8];
    if (note == 0) continue;
    const double hz = NoteHz(note);
    Voice v;
    v.left.reset(new PluckedString(kRate, hz, 0.6, seed += 7919));
    v.right.reset(new PluckedString(kRate, hz * 1.002, 0.5, seed += 104729));
    v.start = t;
    v.length = step * 2;
    voices.push_back(std::move(v));
  }
  return voices;
}

}  // namespace

AudioFormat DemoRiffFormat() {
  AudioFormat format;
  format.sample = SampleFormat::Pcm16;
  format.channels = 2;
  format.samplesPerSec = static_cast<uint32_t>(kRate);
  return format;
}

std::vector<short> SynthesizeDemoRiff(double seconds) {
  const size_t frames = static_cast<size_t>(seconds * kRate);
  std::vector<double> mix(frames * 2, 0.0);
  for (Voice& v : ScoreFor(frames)) {
    for (size_t n = 0; n < v.length && v.start + n < frames; ++n) {
      const double fade = n + 400 > v.length ? (v.length - n) / 400.0 : 1.0;  // no clicks
      mix[2 * (v.start + n)] += v.left->Next() * fade;
      mix[2 * (v.start + n) + 1] += v.right->Next() * fade;
    }
  }
  double peak = 1e-9;
  for (double s : mix) peak = std::fabs(s) > peak ? std::fabs(s) : peak;
  std::vector<short> pcm(mix.size());
  const double gain = 0.5 / peak;  // -6 dBFS: headroom for the effect's resonance
  for (size_t i = 0; i < mix.size(); ++i)
    pcm[i] = static_cast<short>(std::lround(mix[i] * gain * 32767.0));
  return pcm;
}
