#include "plugin/WahStream.h"

#include <cmath>

#include "engine/ParamTable.h"
#include "engine/Sweep.h"
#include "engine/WahFilter.h"

WahStream::WahStream()
    : m_changed(true),
      m_bypass(false),
      m_block{},
      m_started(false),
      m_format{0},
      m_dsp{},
      m_derived{},
      m_memo{},
      m_sweepDisplay(0.0),
      m_inputLevel(0.0),
      m_levelRestart(false) {
  InitialParamBlock(&m_block);
  for (int i = 0; i < kParamCount; ++i) m_live[i].store(m_block.v[i], std::memory_order_relaxed);
}

void WahStream::SetParam(int index, int value) {
  if (!IsParamIndex(index)) return;
  const int clamped = ClampParam(index, value);
  if (m_live[index].exchange(clamped, std::memory_order_relaxed) != clamped)
    m_changed.store(true, std::memory_order_release);
}

int WahStream::Param(int index) const {
  return IsParamIndex(index) ? m_live[index].load(std::memory_order_relaxed) : 0;
}

ParamBlock WahStream::Params() const {
  ParamBlock block;
  for (int i = 0; i < kParamCount; ++i) block.v[i] = m_live[i].load(std::memory_order_relaxed);
  return block;
}

// The flag is cleared before the copy, so a value set meanwhile is taken at the next block.
void WahStream::TakeLive() {
  m_changed.store(false, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  m_block = Params();
}

void WahStream::Start(double sampleRate) {
  // Rates beyond any real one compute as the fallback, as a format that says 0 Hz does.
  const bool usable = sampleRate >= 1.0 && sampleRate <= 4.0e9;
  m_format.samplesPerSec = usable ? static_cast<uint32_t>(std::lround(sampleRate)) : 0;
  TakeLive();
  m_dsp.sweep = InitialSweepState(m_block.v[kParamMode], m_block.v[kParamWah]);
  m_inputLevel = 0.0;
  m_sweepDisplay = 0.0;
  ResetWahFilter(&m_dsp.coefficients, &m_dsp.channel[0], &m_dsp.channel[1]);
  PrepareDerivedMemo(&m_format, &m_memo);
  ComputeDerivedValues(m_block, &m_format, &m_derived, &m_memo);
  m_started = true;
}

void WahStream::Process(float* frames, uint32_t count) {
  if (!m_started) Start(0.0);
  if (Bypass()) {
    m_inputLevel = 0.0;
    return;
  }
  if (m_changed.load(std::memory_order_acquire)) {
    TakeLive();
    ComputeDerivedValues(m_block, &m_format, &m_derived, &m_memo);
  }
  BlockSetup setup;
  setup.derived = &m_derived;
  MakeSweepSetup(m_derived, m_block.v[kParamWah], &setup.sweep);
  setup.rate = StreamRate(&m_format);
  setup.stereo = true;
  setup.mode = &m_block.v[kParamMode];
  BlockMeters meters{};
  meters.display = m_sweepDisplay;
  ProcessFramesFloat(frames, count, setup, &m_dsp, &meters);
  RestartRunawayState();
  if (count > 0) m_sweepDisplay = meters.display;
  if (m_levelRestart || meters.level > m_inputLevel) m_inputLevel = meters.level;
  m_levelRestart = false;
}

double WahStream::TakeInputLevel() {
  m_levelRestart = true;
  return m_inputLevel;
}

// As the filter does: the frame loop restarts a runaway channel at every chunk's end, and
// a sweep that is not a number starts again from its start value.
void WahStream::RestartRunawayState() {
  RestartSweepIfNotANumber(&m_dsp.sweep, m_block.v[kParamMode], m_block.v[kParamWah]);
}
