// One plucked-string note by the Karplus-Strong method: a delay line of one period,
// filled with a noise burst and fed back through a two-point average, so that the
// high partials die first as on a real string.
#pragma once
#include <cstdint>
#include <vector>

class PluckedString {
public:
  // frequency in Hz; brightness 0..1 shapes the burst (1 = plain noise); seed picks it.
  PluckedString(double sampleRate, double frequency, double brightness, uint32_t seed);
  // The next output sample, about -1..1.
  double Next();

private:
  std::vector<double> m_line;
  size_t m_pos = 0;
  double m_decay;
};
