/*
 * Implements a source pin fed by the caller and the common input pin of the sinks. Both answer
 * type questions through the same two helpers, so one stored media type decides what each pin
 * accepts and what it offers. Fill takes a buffer from the connected pin's allocator and copies
 * the caller's bytes in; Push adds delivery and gives the reference back. The stored type and the
 * buffer minimums must be set before connecting, since that is when they are read.
 */
#include "tools/chain/ChainFilters.h"

#include <cstring>
#include <uuids.h>

namespace {
// The answer of a pin that takes exactly one type, or any audio while that type is empty.
HRESULT CheckOneType(const CMediaType& only, const CMediaType* mt) {
  if (only.IsEmpty()) return mt->majortype == MEDIATYPE_Audio ? S_OK : S_FALSE;
  return mt->Equals(only) ? S_OK : S_FALSE;
}

HRESULT OfferOneType(const CMediaType& only, int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  // There is at most one entry, at position 0. An empty type offers nothing, so the other pin has
  // to propose one.
  if (position > 0 || only.IsEmpty()) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(only);
}
}  // namespace

CPushSourcePin::CPushSourcePin(CBaseFilter* filter, CCritSec* lock)
    : CBaseOutputPin(filter, lock, L"Out") {}

HRESULT CPushSourcePin::CheckMediaType(const CMediaType* mt) { return CheckOneType(offered, mt); }

HRESULT CPushSourcePin::GetMediaType(int position, CMediaType* mt) {
  return OfferOneType(offered, position, mt);
}

HRESULT CPushSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  ALLOCATOR_PROPERTIES want = *request, actual = {};
  // The minimums only raise the request: a downstream wish for 8 buffers stays 8, a wish for 1
  // becomes 4 by default.
  if (want.cBuffers < buffers) want.cBuffers = buffers;
  if (want.cbBuffer < bufferBytes) want.cbBuffer = bufferBytes;
  if (want.cbAlign < 1) want.cbAlign = 1;
  return allocator->SetProperties(&want, &actual);
}

CPushSource::CPushSource() {
  HRESULT hr = S_OK;
  AdoptPin(new (std::nothrow) CPushSourcePin(this, &m_filterLock), &hr);
}

HRESULT CPushSource::Fill(const void* bytes, long length, bool discontinuity,
                          const REFERENCE_TIME* start, const REFERENCE_TIME* stop,
                          IMediaSample** sample) {
  *sample = nullptr;
  HRESULT hr = m_pin->GetDeliveryBuffer(sample, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  IMediaSample* s = *sample;
  BYTE* p = nullptr;
  s->GetPointer(&p);
  // Longer input is cut without an error, so a caller must keep each block within the buffer size.
  if (length > s->GetSize()) length = s->GetSize();
  if (length > 0) std::memcpy(p, bytes, static_cast<size_t>(length));
  s->SetActualDataLength(length);
  s->SetDiscontinuity(discontinuity);
  REFERENCE_TIME b = start ? *start : 0, e = stop ? *stop : 0;
  s->SetTime(start ? &b : nullptr, stop ? &e : nullptr);
  return S_OK;
}

HRESULT CPushSource::Push(const void* bytes, long length, bool discontinuity,
                          const REFERENCE_TIME* start, const REFERENCE_TIME* stop,
                          IMediaSample** sampleOut) {
  IMediaSample* sample = nullptr;
  HRESULT hr = Fill(bytes, length, discontinuity, start, stop, &sample);
  if (FAILED(hr)) return hr;
  if (sampleOut) *sampleOut = sample;
  hr = Deliver(sample);
  // Drops the reference that came with the buffer, whether or not delivery succeeded.
  sample->Release();
  return hr;
}

CAudioSinkPin::CAudioSinkPin(CBaseFilter* filter, CCritSec* lock)
    : CBaseInputPin(filter, lock, L"In") {}

HRESULT CAudioSinkPin::CheckMediaType(const CMediaType* mt) { return CheckOneType(accepted, mt); }

HRESULT CAudioSinkPin::GetMediaType(int position, CMediaType* mt) {
  return OfferOneType(accepted, position, mt);
}
