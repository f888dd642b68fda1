/*
 * Builds media types and records what a filter under test delivers. The sink pin's overrides pass
 * each call to the kit's base pin and keep counts, bytes and sample identities in public members
 * that the test reads.
 */
#include "tests/support/TestFilters.h"
#include <uuids.h>
#include "tests/support/WaveFormat.h"

void MakeAudioType(CMediaType* mt, WORD tag, WORD channels, DWORD rate, WORD bits, WORD blockAlign,
                   ULONG formatBytes) {
  mt->Clear();
  mt->majortype = MEDIATYPE_Audio;
  // Any tag other than float, the extensible one included, gets the PCM subtype.
  mt->subtype = tag == WAVE_FORMAT_IEEE_FLOAT ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
  mt->formattype = FORMAT_WaveFormatEx;
  mt->bFixedSizeSamples = TRUE;
  const WAVEFORMATEX wf = MakeWaveFormat(tag, channels, rate, bits, blockAlign);
  mt->lSampleSize = wf.nBlockAlign;
  // With formatBytes 16 only the leading part of the structure is copied, without cbSize.
  mt->SetFormat(&wf, formatBytes);
}

IPin* PinNamed(IBaseFilter* filter, const wchar_t* name) {
  IPin* pin = nullptr;
  filter->FindPin(name, &pin);
  return pin;
}

HRESULT STDMETHODCALLTYPE CTestSinkPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  // Only S_OK is recorded; a sample that the base pin answers with S_FALSE, as during a flush,
  // leaves no trace in the vectors.
  if (hr != S_OK) return hr;
  BYTE* p = nullptr;
  sample->GetPointer(&p);
  long n = sample->GetActualDataLength();
  data.insert(data.end(), p, p + n);
  samples.push_back(sample);
  lengths.push_back(n);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTestSinkPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (ownAllocatorOnly && allocator != m_allocator) return E_FAIL;
  return CBaseInputPin::NotifyAllocator(allocator, readOnly);
}

HRESULT STDMETHODCALLTYPE CTestSinkPin::EndOfStream() {
  HRESULT hr = CBaseInputPin::EndOfStream();
  // An end of stream counts only once the base pin accepts it, whereas the flush and segment calls
  // below are counted before the base pin answers.
  if (hr == S_OK) {
    ++endOfStreams;
    if (onEndOfStream) onEndOfStream();
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE CTestSinkPin::BeginFlush() {
  ++beginFlushes;
  return CBaseInputPin::BeginFlush();
}

HRESULT STDMETHODCALLTYPE CTestSinkPin::EndFlush() {
  ++endFlushes;
  return CBaseInputPin::EndFlush();
}

HRESULT STDMETHODCALLTYPE CTestSinkPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                                   double rate) {
  ++newSegments;
  segmentStart = start;
  return CBaseInputPin::NewSegment(start, stop, rate);
}
