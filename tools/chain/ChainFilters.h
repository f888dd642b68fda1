// The two ends of a chain around a filter, built on the kit: a source whose pin delivers
// the samples its caller fills, and the common part of a sink's pin. A filter of one pin
// holds either.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include "kit/Kit.h"

// A filter with one pin, which it makes and owns.
template <typename PinType>
class COnePinFilter : public CBaseFilter {
public:
  // renderer: it ends a stream (IAMFilterMiscFlags answers AM_FILTER_MISC_FLAGS_IS_RENDERER).
  explicit COnePinFilter(REFCLSID clsid, bool renderer = false)
      : CBaseFilter(nullptr, &lock, clsid), m_pin(new PinType(this, &lock)) {
    if (renderer) m_miscFlags = AM_FILTER_MISC_FLAGS_IS_RENDERER;
  }
  ~COnePinFilter() override { delete m_pin; }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? m_pin : nullptr; }
  PinType* Pin() { return m_pin; }
  CCritSec lock;

private:
  PinType* m_pin;
};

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

// {6E0B9C10-5A1C-4E1B-9B7E-2C4F8D3A0001}
extern const CLSID CLSID_PushSource;

class CPushSource : public COnePinFilter<CPushSourcePin> {
public:
  CPushSource() : COnePinFilter(CLSID_PushSource) {}
  // A buffer from the allocator holding bytes (cut to its size), marked and timed as given
  // (a time is left unset where its pointer is null); the caller delivers and releases it.
  HRESULT Fill(const void* bytes, long length, bool discontinuity, const REFERENCE_TIME* start,
               const REFERENCE_TIME* stop, IMediaSample** sample);
  HRESULT Deliver(IMediaSample* sample) { return Pin()->Deliver(sample); }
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
