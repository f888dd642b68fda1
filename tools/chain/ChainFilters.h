// The two ends of a chain around a filter, built on the kit: a source whose pin delivers
// the samples its caller fills, and the common part of a sink's pin; a sink is a
// OneSinkFilter over a pin derived from it.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <new>
#include "kit/Kit.h"
#include "tools/render/OnePinFilter.h"

class CPushSourcePin : public CBaseOutputPin {
public:
  CPushSourcePin(CBaseFilter* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  CMediaType offered;  // what the pin offers and accepts (any audio when empty)
  // The allocator's least count and size of buffers.
  long buffers = 4;
  long bufferBytes = 65536;
};

class CPushSource : public OnePinFilter<CPushSourcePin> {
public:
  CPushSource();
  CPushSourcePin* Pin() { return m_pin; }
  // A buffer from the allocator holding bytes (cut to its size), marked and timed as given
  // (a time is left unset where its pointer is null); the caller delivers and releases it.
  HRESULT Fill(const void* bytes, long length, bool discontinuity, const REFERENCE_TIME* start,
               const REFERENCE_TIME* stop, IMediaSample** sample);
  HRESULT Deliver(IMediaSample* sample) { return m_pin->Deliver(sample); }
  // Fills a buffer and delivers it; returns Deliver's result (or the failure that came
  // first). sampleOut, when given, receives the sample pointer (no reference).
  HRESULT Push(const void* bytes, long length, bool discontinuity, const REFERENCE_TIME* start,
               const REFERENCE_TIME* stop, IMediaSample** sampleOut = nullptr);
};

// An input pin called "In" that takes accepted (any audio when empty) and never blocks in
// Receive; a sink's pin derives from it and handles what arrives.
class CAudioSinkPin : public CBaseInputPin {
public:
  CAudioSinkPin(CBaseFilter* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }
  CMediaType accepted;
};

// A sink whose one pin is PinType (made from the filter and its lock, as CAudioSinkPin).
template <typename PinType>
class OneSinkFilter : public OnePinFilter<PinType> {
public:
  // renderer: it ends a stream (IAMFilterMiscFlags answers AM_FILTER_MISC_FLAGS_IS_RENDERER).
  explicit OneSinkFilter(bool renderer = false) {
    HRESULT hr = S_OK;
    this->AdoptPin(new (std::nothrow) PinType(this, &this->m_filterLock), &hr);
    if (renderer) this->m_miscFlags = AM_FILTER_MISC_FLAGS_IS_RENDERER;
  }
  PinType* Pin() { return this->m_pin; }
};
