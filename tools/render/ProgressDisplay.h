// A one-line progress display on stderr, shown only when stderr is a console.
#pragma once
#include <cstdint>

class ProgressDisplay {
public:
  ProgressDisplay(bool wanted, uint64_t totalFrames, uint32_t samplesPerSec);
  void Update(uint64_t frames);
  // Clears the line so the summary starts on a clean one.
  void Finish();

private:
  bool m_enabled;
  bool m_shown = false;
  uint64_t m_total;
  uint32_t m_rate;
};
