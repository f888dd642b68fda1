/*
 * Passes the frames of each incoming sample to the writer in the shared SinkState, then meters and
 * counts them. Connection admits only a type that matches the sink's format, so Receive need only
 * check for whole frames. The first failure goes through Fail, which stores the text, signals an
 * abort and makes later samples fail at once.
 */
#include "tools/render/WavWriterPin.h"
#include <uuids.h>
#include <evcode.h>
#include <vfwmsgs.h>
#include <cstring>
#include "kit/BaseFilter.h"
#include "tools/render/SampleAllocator.h"

WavWriterPin::WavWriterPin(CBaseFilter* filter, CCritSec* lock, SinkState* sink)
    : CBaseInputPin(filter, lock, L"Input"), m_sink(sink) {}

HRESULT WavWriterPin::CheckMediaType(const CMediaType* mt) {
  if (!mt || mt->majortype != MEDIATYPE_Audio || mt->formattype != FORMAT_WaveFormatEx ||
      mt->cbFormat < 16 || !mt->pbFormat)
    return S_FALSE;
  // A 16-byte PCM format block has no cbSize: read only what is there.
  WAVEFORMATEX wfx = {};
  std::memcpy(&wfx, mt->pbFormat, mt->cbFormat < sizeof wfx ? mt->cbFormat : sizeof wfx);
  AudioFormat offered;
  if (!FromWaveFormat(wfx, &offered)) return S_FALSE;
  const AudioFormat& want = m_sink->format;
  // The block align is compared as offered, since the other fields alone do not prove it
  // consistent.
  const bool same = offered.sample == want.sample && offered.channels == want.channels &&
                    offered.samplesPerSec == want.samplesPerSec &&
                    wfx.nBlockAlign == BlockAlign(want);
  return same ? S_OK : S_FALSE;
}

HRESULT WavWriterPin::Fail(const std::string& text) {
  m_failed = true;
  m_sink->error = text;
  Filter()->NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
  return E_FAIL;
}

HRESULT WavWriterPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  // Anything but S_OK, S_FALSE included, goes back upstream before the file is touched.
  if (hr != S_OK) return hr;
  if (m_failed) return E_FAIL;
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return Fail("a media sample without a buffer");
  const long length = sample->GetActualDataLength();
  const long align = BlockAlign(m_sink->format);
  // With 4-byte frames, 1922 bytes leave 2 over and are refused; a length of 0 passes.
  if (length < 0 || length % align != 0)
    return Fail("a media sample of " + std::to_string(length) + " bytes is not whole frames");
  std::string error;
  // Memory the source lent stays as it is until the file is complete: no copy needed.
  SampleAllocator* own = SampleAllocator::From(Allocator());
  const bool kept = own && own->Lent(sample);
  if (!(kept ? m_sink->file->WriteKept(data, static_cast<size_t>(length), &error)
             : m_sink->file->Write(data, static_cast<size_t>(length), &error)))
    return Fail(error);
  // Reached only after the writer accepted the bytes, so refused samples are not counted.
  const size_t frames = static_cast<size_t>(length / align);
  m_sink->meter.Add(data, frames);
  m_sink->frames.fetch_add(frames);
  return S_OK;
}

HRESULT WavWriterPin::EndOfStream() {
  HRESULT hr = CBaseInputPin::EndOfStream();
  if (FAILED(hr)) return hr;
  QueryPerformanceCounter(&m_sink->endTime);
  // Raised after endTime is filled in, so whoever sees ended set can read the time.
  m_sink->ended.store(true);
  return Filter()->NotifyComplete(m_failed ? E_FAIL : S_OK);
}
