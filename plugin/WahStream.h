// The engine's stream side for hosts that hand over plain float blocks: the fourteen
// values, the stream start, the block entry with its recompute and meters, the bypass.
// The same steps, in the same order, as the DirectShow filter's stream path, so a
// stream gives the same samples in both. Start, Process and the meters belong to the
// audio thread; the setters may come from any thread (each value is one atomic word,
// taken at the next block). No allocation, no lock.
#pragma once
#include <atomic>
#include <cstdint>

#include "engine/BlockProcess.h"
#include "engine/DerivedValues.h"
#include "engine/ParamBlock.h"

class WahStream {
public:
  WahStream();  // the values a new filter applies, no stream

  // Clamped into the parameter's range, as the engine's setters do; the next block
  // computes with it. A bad index is ignored.
  void SetParam(int index, int value);
  int Param(int index) const;  // 0 for a bad index
  ParamBlock Params() const;

  // The engine's bypass: blocks pass untouched, bit for bit.
  void SetBypass(bool bypass) { m_bypass.store(bypass, std::memory_order_relaxed); }
  bool Bypass() const { return m_bypass.load(std::memory_order_relaxed); }

  // Starts a stream at the host's rate (rounded to whole frames per second; 0 or less
  // and NaN compute as the fallback rate): filter and sweep start afresh with the
  // current values, as at the filter's stream start.
  void Start(double sampleRate);

  // Runs one block of interleaved stereo frames in place. Without Start, the first
  // block starts the stream at the fallback rate.
  void Process(float* frames, uint32_t count);

  // Meters, as the editor reads them: the last shaped sweep position (0..1) and the
  // largest input level since the last TakeInputLevel.
  double SweepDisplay() const { return m_sweepDisplay; }
  double TakeInputLevel();

private:
  void RestartRunawayState();

  void TakeLive();

  std::atomic<int32_t> m_live[kParamCount];  // what the setters write
  std::atomic<bool> m_changed;
  std::atomic<bool> m_bypass;
  ParamBlock m_block;  // what the blocks compute with
  bool m_started;
  StreamFormat m_format;
  DspState m_dsp;
  DerivedValues m_derived;
  DerivedMemo m_memo;
  double m_sweepDisplay;
  double m_inputLevel;
  bool m_levelRestart;
};
