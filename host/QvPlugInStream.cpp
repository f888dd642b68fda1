// The filter's audio path: accepted formats, the format copy, and the in-place transform.
#include "host/QvPlugIn.h"
#include <cstring>
#include <uuids.h>
#include "FrameTime.h"
#include "kit/TransInPlaceOutputPin.h"

namespace {

struct AcceptedFormat {
  WORD formatTag;
  WORD bitsPerSample;
};

const AcceptedFormat kAcceptedFormats[] = {
    {WAVE_FORMAT_PCM, 16},
    {WAVE_FORMAT_IEEE_FLOAT, 32},
    {WAVE_FORMAT_IEEE_FLOAT, 64},
};

// Tag and width must match as a pair, so integer PCM at 32 bits is refused although 32 is a listed
// width. More than two channels, or none, fail before the table is read.
bool IsAcceptedFormat(const WAVEFORMATEX& wf) {
  if (wf.nChannels != 1 && wf.nChannels != 2) return false;
  for (const AcceptedFormat& f : kAcceptedFormats)
    if (wf.wFormatTag == f.formatTag && wf.wBitsPerSample == f.bitsPerSample) return true;
  return false;
}

}  // namespace

HRESULT CQvPlugIn::CheckInputType(const CMediaType* mt) {
  if (!mt || mt->majortype != MEDIATYPE_Audio || mt->bTemporalCompression) return E_INVALIDARG;
  if (mt->cbFormat < 16 || !mt->pbFormat) return E_INVALIDARG;
  WAVEFORMATEX wf = {};
  std::memcpy(&wf, mt->pbFormat, 16);  // the block may be just the 16-byte PCM record
  return IsAcceptedFormat(wf) ? S_OK : E_INVALIDARG;
}

HRESULT CQvPlugIn::SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) {
  WAVEFORMATEX wf = {};
  std::memcpy(&wf, mt->pbFormat, 16);  // CheckInputType made sure of 16 bytes
  m_streamFormat.wFormatTag = wf.wFormatTag;
  m_streamFormat.nChannels = wf.nChannels;
  m_streamFormat.nSamplesPerSec = wf.nSamplesPerSec;
  m_streamFormat.wBitsPerSample = wf.wBitsPerSample;
  // Block align and byte rate are worked out from width and channels rather than taken from the
  // caller's block, because Transform divides by this align. 16-bit stereo gives 2 * 2 = 4 bytes a
  // frame, and at 44100 Hz 176400 bytes a second.
  m_streamFormat.nBlockAlign = static_cast<WORD>((wf.wBitsPerSample / 8) * wf.nChannels);
  m_streamFormat.nAvgBytesPerSec = m_streamFormat.nBlockAlign * wf.nSamplesPerSec;
  m_streamFormat.cbSize = 0;
  SetFormat(&m_streamFormat);
  NotifyEditors(direction == PINDIR_INPUT ? kNotifyInputConnected : kNotifyOutputConnected);
  if (IAutomation* automation = Automation())
    automation->SetSampleRate(static_cast<LONG>(wf.nSamplesPerSec));
  return S_OK;
}

HRESULT CQvPlugIn::StartStreaming() {
  m_processedSinceStart = FALSE;
  return StartStream(&m_streamFormat);
}

HRESULT CQvPlugIn::StopStreaming() {
  StopStream();
  return S_OK;
}

HRESULT CQvPlugIn::Transform(IMediaSample* sample) {
  const long length = sample->GetActualDataLength();
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  // Set only once the sample's buffer is in hand, so a sample that fails above leaves IsIdle at
  // TRUE.
  m_processedSinceStart = TRUE;

  // A discontinuity re-anchors the position to the sample's start time: at 48000 Hz a start of
  // 5000000 (half a second) gives frame 24000. Other samples, and those without a time, carry on
  // the running frame count.
  if (sample->IsDiscontinuity() == S_OK) {
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT timed = sample->GetTime(&start, &stop);
    if (timed == S_OK || timed == VFW_S_NO_STOP_TIME)
      m_filterPosition = FramesAtTime(start, m_streamFormat.nSamplesPerSec);
  }
  // Must come before the processing and before the position advances, so the engine meets
  // automation values for this block's first frame.
  if (IAutomation* automation = Automation()) automation->UpdateToPosition(m_filterPosition);

  const DWORD align = m_streamFormat.nBlockAlign;
  // A trailing partial frame is dropped: 1003 bytes at 4 bytes a frame give 250 frames, and the
  // sample's length becomes 1000 below. An empty sample or a zero align gives 0 frames and avoids
  // dividing by zero.
  const DWORD frames = (length > 0 && align) ? static_cast<DWORD>(length) / align : 0;
  hr = S_OK;
  if (m_streamFormat.wFormatTag == WAVE_FORMAT_PCM && m_streamFormat.wBitsPerSample == 16)
    hr = TransformPcm16(data, frames);
  else if (m_streamFormat.wFormatTag == WAVE_FORMAT_IEEE_FLOAT &&
           m_streamFormat.wBitsPerSample == 32)
    hr = ProcessFloat(reinterpret_cast<float*>(data), frames);
  else if (m_streamFormat.wFormatTag == WAVE_FORMAT_IEEE_FLOAT &&
           m_streamFormat.wBitsPerSample == 64)
    hr = ProcessDouble(reinterpret_cast<double*>(data), frames);

  // Length and position are updated even when processing failed, so the frame count keeps pace
  // with the stream.
  sample->SetActualDataLength(static_cast<long>(frames * align));
  m_filterPosition = AdvancePosition(m_filterPosition, frames);
  return hr;
}

// 16-bit samples go through a temporary float buffer from the process heap.
HRESULT CQvPlugIn::TransformPcm16(BYTE* data, DWORD frames) {
  const DWORD count = frames * m_streamFormat.nChannels;
  // An empty block still reaches the engine, as it does in the float formats, so its result
  // decides the return value.
  if (count == 0) return ProcessFloat(nullptr, 0);
  float* buffer = static_cast<float*>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(float)));
  if (!buffer) return E_OUTOFMEMORY;
  INT16* pcm = reinterpret_cast<INT16*>(data);
  ConvertPcm16ToFloat(pcm, buffer, count);
  // The result is held back until the samples are converted and the buffer freed, so a failure
  // takes the same way out and leaks nothing.
  HRESULT hr = ProcessFloat(buffer, frames);
  ConvertFloatToPcm16(buffer, pcm, count);
  HeapFree(GetProcessHeap(), 0, buffer);
  return hr;
}
