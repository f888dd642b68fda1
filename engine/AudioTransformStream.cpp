// CAudioTransform's stream side: stream start and stop, the block entry points, the
// automation pull, the derived values and the meters the editor reads.
#include <cmath>

#include "engine/AudioTransform.h"

HRESULT CAudioTransform::UpdateCoefficients() {
  ComputeDerivedValues(m_live, m_format, &m_derived);
  m_derivedValid = TRUE;
  return S_OK;
}

void CAudioTransform::UpdateCoefficientsOnStream() {
  ComputeDerivedValues(m_block, m_format, &m_derived, &m_derivedMemo);
  m_derivedValid = TRUE;
}

BOOL CAudioTransform::MergeAutomationLocked(ParamBlock* out) {
  // The envelopes' current values are single words read without their locks, so the
  // merge can sit inside the engine lock: a setter's store to the live block and to its
  // envelope can then never be undone by a merge of the envelope's older value.
  if (m_automation != nullptr) {
    float current[kParamCount];
    m_automation->CurrentValues(current, kParamCount);
    for (int i = 0; i < kParamCount; ++i) {
      const int value = ToEngineering(i, current[i]);
      if (value != m_live.v[i]) {
        m_live.v[i] = value;
        m_valuesChanged = TRUE;
      }
    }
  }
  if (out != nullptr) *out = m_live;
  const BOOL changed = m_valuesChanged;
  m_valuesChanged = FALSE;
  if (changed) m_editorChanged = TRUE;
  return changed;
}

BOOL CAudioTransform::PullAutomation(ParamBlock* out) {
  CAutoLock lock(&m_lock);
  return MergeAutomationLocked(out);
}

BOOL CAudioTransform::PullAutomationOnStream() {
  if (!m_lock.TryLock()) {
    // Without derived values there is no previous copy to run on.
    if (m_derivedValid && ++m_deferredPulls < kMaxDeferredPulls) return FALSE;
    m_lock.Lock();
  }
  m_deferredPulls = 0;
  const BOOL changed = MergeAutomationLocked(&m_block);
  m_lock.Unlock();
  return changed;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::RefreshFromAutomation() {
  PullAutomation(nullptr);
  return UpdateCoefficients();
}

HRESULT CAudioTransform::StartStream(const WAVEFORMATEX* format) {
  m_format = format;
  m_clipLive[0] = 0;
  m_clipLive[1] = 0;
  m_dsp.sweep = InitialSweepState(m_live.v[kParamMode], m_live.v[kParamWah]);
  m_inputLevel = 0.0;
  m_peak[0] = 0.0;
  m_peak[1] = 0.0;
  ResetWahFilter(&m_dsp.coefficients, &m_dsp.channel[0], &m_dsp.channel[1]);
  PullAutomation(&m_block);
  m_deferredPulls = 0;
  PrepareDerivedMemo(format, &m_derivedMemo);
  UpdateCoefficientsOnStream();
  return S_OK;
}

void CAudioTransform::StopStream() {
  m_sweepDisplay = 0.0;
  m_inputLevel = 0.0;
}

// Steps before the frame loop; false when the block is to pass untouched.
bool CAudioTransform::PrepareBlock(BlockSetup* setup) {
  if (m_bypass) {
    m_inputLevel = 0.0;
    return false;
  }
  // The automation's changed test is consumed only when the pull saw no change.
  const BOOL changed = PullAutomationOnStream();
  if (changed || (m_automation != nullptr && m_automation->TestAndClearChanged() == S_OK) ||
      !m_derivedValid) {
    UpdateCoefficientsOnStream();
  }
  const WAVEFORMATEX* format = m_format;
  setup->derived = &m_derived;
  MakeSweepSetup(m_derived, m_block.v[kParamWah], &setup->sweep);
  setup->rate = StreamRate(format);
  setup->stereo = format != nullptr && format->nChannels == 2;
  setup->mode = &m_block.v[kParamMode];
  return true;
}

void CAudioTransform::FinishBlock(DWORD frames, const BlockMeters& meters) {
  if (meters.clip1) m_clipLive[0] = 3;
  if (meters.clip2) m_clipLive[1] = 3;
  if (frames > 0) m_sweepDisplay = meters.display;
  if (m_levelRestart || meters.level > m_inputLevel) m_inputLevel = meters.level;
  m_levelRestart = FALSE;
  if (meters.peak1 > m_peak[0]) m_peak[0] = meters.peak1;
  if (meters.peak2 > m_peak[1]) m_peak[1] = meters.peak2;
}

// A resonator whose coefficients jump faster than it settles (every value changing
// every few frames at rates far below audio ones, or a sweep that follows a slow tone
// with its top frequency near half the rate) can be driven unstable: its state grows
// until it is Inf, then NaN for the rest of the stream, and Inf or NaN input leaves the
// same. The frame loop restarts such a channel from silence at the end of every chunk;
// a sweep that is not a number starts again here from its start value, as at a stream
// start. Nothing else ever reaches these bounds, so every other result stays as it was.
void CAudioTransform::RestartRunawayState() {
  RestartSweepIfNotANumber(&m_dsp.sweep, m_block.v[kParamMode], m_block.v[kParamWah]);
}

// Both entry points share the block's frame: automation pull and recompute before,
// meters after; only the frame loop depends on the sample type.
template <typename Sample, typename FrameLoop>
HRESULT CAudioTransform::ProcessBlock(Sample* samples, DWORD frames, FrameLoop processFrames) {
  if (samples == nullptr && frames != 0) return E_POINTER;
  BlockSetup setup;
  if (!PrepareBlock(&setup)) return S_OK;
  BlockMeters meters{};
  meters.display = m_sweepDisplay;
  processFrames(samples, frames, setup, &m_dsp, &meters);
  RestartRunawayState();
  FinishBlock(frames, meters);
  return S_OK;
}

HRESULT CAudioTransform::ProcessFloat(float* samples, DWORD frames) {
  return ProcessBlock(samples, frames, ProcessFramesFloat);
}

HRESULT CAudioTransform::ProcessDouble(double* samples, DWORD frames) {
  return ProcessBlock(samples, frames, ProcessFramesDouble);
}

HRESULT CAudioTransform::ProcessPcm16(int16_t* samples, DWORD frames) {
  return ProcessBlock(samples, frames, ProcessFramesPcm16);
}

// ---- meters ---------------------------------------------------------------------------

int STDMETHODCALLTYPE CAudioTransform::GetWahPosition() {
  const double position = std::floor(m_sweepDisplay * 1000.0 + 0.5);
  if (!(position > 0.0)) return 0;
  if (position > 1000.0) return 1000;
  return static_cast<int>(position);
}

int STDMETHODCALLTYPE CAudioTransform::GetClipLeft(BOOL displayed) {
  return displayed ? m_clipDisplayed[0] : m_clipLive[0];
}

HRESULT STDMETHODCALLTYPE CAudioTransform::SetClipLeft(BOOL displayed, int value) {
  (displayed ? m_clipDisplayed[0] : m_clipLive[0]) = value;
  return S_OK;
}

int STDMETHODCALLTYPE CAudioTransform::GetClipRight(BOOL displayed) {
  return displayed ? m_clipDisplayed[1] : m_clipLive[1];
}

HRESULT STDMETHODCALLTYPE CAudioTransform::SetClipRight(BOOL displayed, int value) {
  (displayed ? m_clipDisplayed[1] : m_clipLive[1]) = value;
  return S_OK;
}

double STDMETHODCALLTYPE CAudioTransform::GetLevels(double* peak1, double* peak2) {
  if (peak1 != nullptr) *peak1 = m_peak[0];
  if (peak2 != nullptr) *peak2 = m_peak[1];
  m_levelRestart = TRUE;
  return m_inputLevel;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::ResetPeaks() {
  m_peak[0] = 0.0;
  m_peak[1] = 0.0;
  return S_OK;
}
