#include "tests/support/TestFilters.h"
#include <cstring>
#include <uuids.h>
#include "tests/support/WaveFormat.h"

const CLSID CLSID_TestSource = {
    0x6E0B9C10, 0x5A1C, 0x4E1B, {0x9B, 0x7E, 0x2C, 0x4F, 0x8D, 0x3A, 0x00, 0x01}};
const CLSID CLSID_TestSink = {
    0x6E0B9C10, 0x5A1C, 0x4E1B, {0x9B, 0x7E, 0x2C, 0x4F, 0x8D, 0x3A, 0x00, 0x02}};

void MakeAudioType(CMediaType* mt, WORD tag, WORD channels, DWORD rate, WORD bits, WORD blockAlign,
                   ULONG formatBytes) {
  mt->Clear();
  mt->majortype = MEDIATYPE_Audio;
  mt->subtype = tag == WAVE_FORMAT_IEEE_FLOAT ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
  mt->formattype = FORMAT_WaveFormatEx;
  mt->bFixedSizeSamples = TRUE;
  const WAVEFORMATEX wf = MakeWaveFormat(tag, channels, rate, bits, blockAlign);
  mt->lSampleSize = wf.nBlockAlign;
  mt->SetFormat(&wf, formatBytes);
}

IPin* PinNamed(IBaseFilter* filter, const wchar_t* name) {
  IPin* pin = nullptr;
  filter->FindPin(name, &pin);
  return pin;
}

CTestSourcePin::CTestSourcePin(CTestSource* filter, CCritSec* lock)
    : CBaseOutputPin(filter, lock, L"Out") {}

HRESULT CTestSourcePin::CheckMediaType(const CMediaType* mt) {
  if (offered.IsEmpty()) return mt->majortype == MEDIATYPE_Audio ? S_OK : S_FALSE;
  return mt->Equals(offered) ? S_OK : S_FALSE;
}

HRESULT CTestSourcePin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0 || offered.IsEmpty()) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(offered);
}

HRESULT CTestSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  ALLOCATOR_PROPERTIES want = *request, actual = {};
  if (want.cBuffers < 4) want.cBuffers = 4;
  if (want.cbBuffer < 65536) want.cbBuffer = 65536;
  if (want.cbAlign < 1) want.cbAlign = 1;
  return allocator->SetProperties(&want, &actual);
}

CTestSource::CTestSource() : CBaseFilter(nullptr, &lock, CLSID_TestSource) {
  m_pin = new CTestSourcePin(this, &lock);
}

CTestSource::~CTestSource() { delete m_pin; }

HRESULT CTestSource::Push(const void* bytes, long length, bool discontinuity,
                          const REFERENCE_TIME* start, const REFERENCE_TIME* stop,
                          IMediaSample** sampleOut) {
  IMediaSample* sample = nullptr;
  HRESULT hr = m_pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BYTE* p = nullptr;
  sample->GetPointer(&p);
  if (length > sample->GetSize()) length = sample->GetSize();
  std::memcpy(p, bytes, static_cast<size_t>(length));
  sample->SetActualDataLength(length);
  sample->SetDiscontinuity(discontinuity);
  REFERENCE_TIME s = start ? *start : 0, e = stop ? *stop : 0;
  sample->SetTime(start ? &s : nullptr, stop ? &e : nullptr);
  if (sampleOut) *sampleOut = sample;
  hr = m_pin->Deliver(sample);
  sample->Release();
  return hr;
}

CTestSinkPin::CTestSinkPin(CTestSink* filter, CCritSec* lock)
    : CBaseInputPin(filter, lock, L"In") {}

HRESULT CTestSinkPin::CheckMediaType(const CMediaType* mt) {
  if (accepted.IsEmpty()) return mt->majortype == MEDIATYPE_Audio ? S_OK : S_FALSE;
  return mt->Equals(accepted) ? S_OK : S_FALSE;
}

HRESULT CTestSinkPin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0 || accepted.IsEmpty()) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(accepted);
}

HRESULT STDMETHODCALLTYPE CTestSinkPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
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

CTestSink::CTestSink(BOOL renderer) : CBaseFilter(nullptr, &lock, CLSID_TestSink) {
  m_pin = new CTestSinkPin(this, &lock);
  if (renderer) m_miscFlags = AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

CTestSink::~CTestSink() { delete m_pin; }
