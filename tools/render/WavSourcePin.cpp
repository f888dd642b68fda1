/*
 * Streams samples already in memory to the connected input pin from a thread of its own. That
 * thread is created ahead of the run, in the constructor or in Active, and blocks on two
 * manual-reset events until Run or a stop lets it through. It then walks the frames in pieces,
 * delivers each through DeliverOne and ends with EndOfStream. The connection settles whether
 * pieces are copied into allocator buffers or lent straight from the data. Active has to come
 * before Run, because it resets the events, and Inactive joins the thread before it returns.
 */
#include "tools/render/WavSourcePin.h"
#include <uuids.h>
#include <evcode.h>
#include <vfwmsgs.h>
#include <cstring>
#include <new>
#include "StreamUnits.h"
#include "kit/BaseFilter.h"
#include "tools/render/AudioSample.h"
#include "tools/render/SampleAllocator.h"

namespace {

// Fills everything but the format block, which GetMediaType adds. lSampleSize is one frame, so
// 16-bit stereo gives 4.
void FillMediaType(const AudioFormat& format, CMediaType* mt) {
  const WAVEFORMATEX wfx = ToWaveFormat(format);
  mt->majortype = MEDIATYPE_Audio;
  mt->subtype = format.sample == SampleFormat::Pcm16 ? MEDIASUBTYPE_PCM : MEDIASUBTYPE_IEEE_FLOAT;
  mt->bFixedSizeSamples = TRUE;
  mt->bTemporalCompression = FALSE;
  mt->lSampleSize = wfx.nBlockAlign;
  mt->formattype = FORMAT_WaveFormatEx;
}

}  // namespace

WavSourcePin::WavSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                           const AudioFormat& format, const unsigned char* data,
                           unsigned char* spendable, uint64_t frames, uint32_t framesPerSample)
    : CBaseOutputPin(filter, lock, L"Output"),
      m_format(format),
      m_data(data),
      m_spendable(spendable),
      m_frames(frames),
      m_framesPerSample(framesPerSample) {
  m_runEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if ((!m_runEvent || !m_stopEvent) && SUCCEEDED(*phr)) *phr = HRESULT_FROM_WIN32(GetLastError());
  // The first run's thread from the start: a new thread takes the better part of a
  // millisecond to begin here, which would otherwise come after the graph's Run.
  if (m_runEvent && m_stopEvent) StartThread();
}

bool WavSourcePin::StartThread() {
  try {
    m_thread = std::thread(&WavSourcePin::Stream, this);
  } catch (...) {
    return false;
  }
  // Only the controlling calls use m_fresh; the new thread never reads it, so setting it after the
  // start is no race.
  m_fresh = true;
  return true;
}

WavSourcePin::~WavSourcePin() {
  // A thread that never got a run still waits on the events, so it must be woken before the join.
  // The handles are closed only afterwards, because the thread waits on them.
  if (m_thread.joinable()) {
    m_stopping = true;
    SetEvent(m_stopEvent);
    m_thread.join();
  }
  if (m_runEvent) CloseHandle(m_runEvent);
  if (m_stopEvent) CloseHandle(m_stopEvent);
}

HRESULT WavSourcePin::CheckMediaType(const CMediaType* mt) {
  if (!mt || mt->majortype != MEDIATYPE_Audio || mt->formattype != FORMAT_WaveFormatEx ||
      mt->cbFormat < sizeof(WAVEFORMATEX) || !mt->pbFormat)
    return S_FALSE;
  const WAVEFORMATEX want = ToWaveFormat(m_format);
  // All 18 bytes of the structure must match, cbSize and the average byte rate included; anything
  // after them in the block is ignored.
  return std::memcmp(mt->pbFormat, &want, sizeof want) == 0 ? S_OK : S_FALSE;
}

HRESULT WavSourcePin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  const WAVEFORMATEX wfx = ToWaveFormat(m_format);
  FillMediaType(m_format, mt);
  return mt->SetFormat(&wfx, sizeof wfx);
}

HRESULT WavSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const long bytes = static_cast<long>(m_framesPerSample) * BlockAlign(m_format);
  ALLOCATOR_PROPERTIES want = *request;
  // The peer's wishes are only ever raised, never lowered. With 480 frames of 4 bytes, a request
  // of 1000 bytes becomes 1920 and one of 8192 stays.
  if (want.cBuffers < 4) want.cBuffers = 4;
  if (want.cbBuffer < bytes) want.cbBuffer = bytes;
  if (want.cbAlign < 1) want.cbAlign = 1;
  ALLOCATOR_PROPERTIES got = {};
  HRESULT hr = allocator->SetProperties(&want, &got);
  if (FAILED(hr)) return hr;
  // An allocator may grant other values than asked. A buffer smaller than one piece would make
  // DeliverOne fail later, so it is refused here.
  return got.cbBuffer >= bytes && got.cBuffers >= 1 ? S_OK : E_FAIL;
}

// Offers the peer a SampleAllocator first and falls back to the base class's choice when that is
// refused. m_ownAllocator records the outcome, since DeliverOne may cast samples to AudioSample
// only in the first case.
HRESULT WavSourcePin::DecideAllocator(IMemInputPin* peer, IMemAllocator** allocator) {
  if (*allocator) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  m_ownAllocator = false;
  ALLOCATOR_PROPERTIES request = {};
  // A peer that fails may have filled part of the structure, so it is zeroed again.
  if (FAILED(peer->GetAllocatorRequirements(&request))) request = ALLOCATOR_PROPERTIES{};
  SampleAllocator* own = new (std::nothrow) SampleAllocator();
  if (!own) return E_OUTOFMEMORY;
  own->AddRef();
  HRESULT hr = DecideBufferSize(own, &request);
  // FALSE says the samples are not read-only: downstream may change them in place.
  if (SUCCEEDED(hr)) hr = peer->NotifyAllocator(own, FALSE);
  if (SUCCEEDED(hr)) {
    *allocator = own;
    m_ownAllocator = true;
    return S_OK;
  }
  own->Release();
  return CBaseOutputPin::DecideAllocator(peer, allocator);
}

HRESULT WavSourcePin::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  if (m_thread.joinable() && !m_fresh) m_thread.join();  // a stream that ended by itself
  // The events stay set once signalled. Left over from an earlier run, they would let a new thread
  // stream before Run or quit at once, so they are reset before it starts.
  ResetEvent(m_runEvent);
  ResetEvent(m_stopEvent);
  m_stopping = false;
  // A thread that has not streamed yet waits for this run.
  if (!m_thread.joinable() && !StartThread()) {
    CBaseOutputPin::Inactive();
    return E_OUTOFMEMORY;
  }
  // From here the thread belongs to this run; a later Active has to join it instead of reusing it.
  m_fresh = false;
  return S_OK;
}

HRESULT WavSourcePin::Inactive() {
  // Set before the decommit, so that a GetDeliveryBuffer failing because of it reads as a stop in
  // DeliverOne and not as an error.
  m_stopping = true;
  SetEvent(m_stopEvent);
  HRESULT hr = CBaseOutputPin::Inactive();  // the decommit wakes a thread waiting for a buffer
  if (m_thread.joinable()) m_thread.join();
  return hr;
}

HRESULT WavSourcePin::Run(REFERENCE_TIME start) {
  (void)start;
  // Setting an event already set changes nothing, so Run after a pause does not restart the
  // stream.
  SetEvent(m_runEvent);
  return S_OK;
}

REFERENCE_TIME WavSourcePin::TimeOf(uint64_t frame) const {
  // Worked out from the frame index instead of summing durations, so rounding down does not
  // accumulate and each stop time equals the next start. At 44100 Hz in 100 ns units, frame 1 is
  // at 226 and frame 441 at 100000.
  return static_cast<REFERENCE_TIME>(frame * kUnitsPerSecond / m_format.samplesPerSec);
}

HRESULT WavSourcePin::DeliverOne(uint64_t position, uint32_t count) {
  IMediaSample* sample = nullptr;
  HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr)) return m_stopping ? S_FALSE : hr;
  const long bytes = static_cast<long>(count) * BlockAlign(m_format);
  const size_t offset = static_cast<size_t>(position) * BlockAlign(m_format);
  // After Lend the sample's pointer is the data itself, which the comparison below detects to skip
  // the copy.
  if (m_spendable && m_ownAllocator)
    static_cast<AudioSample*>(sample)->Lend(m_spendable + offset, bytes);
  BYTE* buffer = nullptr;
  hr = sample->GetPointer(&buffer);
  if (SUCCEEDED(hr) && sample->GetSize() < bytes) hr = E_UNEXPECTED;
  if (SUCCEEDED(hr)) {
    if (buffer != m_data + offset) std::memcpy(buffer, m_data + offset, static_cast<size_t>(bytes));
    REFERENCE_TIME start = TimeOf(position), stop = TimeOf(position + count);
    LONGLONG mediaStart = static_cast<LONGLONG>(position), mediaStop = mediaStart + count;
    sample->SetActualDataLength(bytes);
    sample->SetTime(&start, &stop);
    sample->SetMediaTime(&mediaStart, &mediaStop);
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(position == 0 ? TRUE : FALSE);
    hr = Deliver(sample);
  }
  sample->Release();
  return hr;
}

void WavSourcePin::Stream() {
  const HANDLE wake[2] = {m_stopEvent, m_runEvent};
  // The lowest signalled index is returned, so a stop wins when both events are set; a failed wait
  // also ends the thread.
  if (WaitForMultipleObjects(2, wake, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
  for (uint64_t pos = 0; pos < m_frames;) {
    if (m_stopping) return;
    const uint64_t left = m_frames - pos;
    // The last piece may be short: 1000 frames in pieces of 480 go out as 480, 480 and 40.
    const uint32_t count =
        left < m_framesPerSample ? static_cast<uint32_t>(left) : m_framesPerSample;
    const HRESULT hr = DeliverOne(pos, count);
    if (hr == S_FALSE) return;  // flushing, stopping, or downstream wants no more
    if (FAILED(hr)) {
      // The abort event takes the place of EndOfStream, which is sent only after all frames were
      // delivered.
      Filter()->NotifyEvent(EC_ERRORABORT, hr, 0);
      return;
    }
    pos += count;
  }
  DeliverEndOfStream();
}
