#include "tools/render/PluckedString.h"
#include <cmath>

PluckedString::PluckedString(double sampleRate, double frequency, double brightness,
                             uint32_t seed) {
  const size_t period = static_cast<size_t>(sampleRate / frequency + 0.5);
  m_line.resize(period < 2 ? 2 : period);
  // Loss per trip chosen so every note fades to -60 dB in about 2.5 s.
  m_decay = std::pow(0.001, 1.0 / (2.5 * frequency));
  double smooth = 0.0;
  for (double& v : m_line) {
    seed = seed * 1664525u + 1013904223u;  // a fixed generator: the riff is the same every time
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    smooth += (noise - smooth) * brightness;
    v = smooth;
  }
  // A burst with a mean would leave a slowly decaying offset on the output.
  double mean = 0.0;
  for (double v : m_line) mean += v;
  mean /= static_cast<double>(m_line.size());
  for (double& v : m_line) v -= mean;
}

double PluckedString::Next() {
  const size_t next = m_pos + 1 == m_line.size() ? 0 : m_pos + 1;
  const double out = m_line[m_pos];
  m_line[m_pos] = 0.5 * (out + m_line[next]) * m_decay;
  m_pos = next;
  return out;
}
