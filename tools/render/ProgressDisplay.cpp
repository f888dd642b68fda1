/*
 * Redraws a single console line in place: each update returns to the start of the line and writes
 * over the last one.
 */
#include "tools/render/ProgressDisplay.h"
#include <windows.h>
#include <cstdio>

ProgressDisplay::ProgressDisplay(bool wanted, uint64_t totalFrames, uint32_t samplesPerSec)
    : m_enabled(wanted && GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR),
      m_total(totalFrames),
      m_rate(samplesPerSec ? samplesPerSec : 1) {}

void ProgressDisplay::Update(uint64_t frames) {
  if (!m_enabled) return;
  const int width = 30;
  const double part = m_total ? static_cast<double>(frames) / static_cast<double>(m_total) : 1.0;
  // Truncated, not rounded: 15000 of 20000 frames gives 22.5, so 22 marks and 75%.
  const int filled = static_cast<int>(part * width);
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
  bar[width] = 0;
  fprintf(stderr, "\r[%s] %3d%%  %.1f of %.1f s", bar, static_cast<int>(part * 100.0),
          static_cast<double>(frames) / m_rate, static_cast<double>(m_total) / m_rate);
  fflush(stderr);
  m_shown = true;
}

void ProgressDisplay::Finish() {
  if (!m_shown) return;
  // Blanks 60 columns, then returns to the first one for whatever is printed next.
  fprintf(stderr, "\r%60s\r", "");
  fflush(stderr);
  m_shown = false;
}
