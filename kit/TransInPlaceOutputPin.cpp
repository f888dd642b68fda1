/*
 * Connects the filter to the downstream pin and carries seeking requests the other way. Type,
 * connection and buffer size decisions go to the filter, with the input pin as the other side;
 * when a connection is made, the base class runs first and its failure ends the step.
 * DecideAllocator tries to keep one allocator on both sides, so a sample can cross the filter
 * without a copy. No seeking state is kept: each IMediaSeeking call looks up the upstream pin
 * again, so a changed connection is picked up by the next call.
 */
#include "kit/TransInPlaceOutputPin.h"
#include "kit/TransInPlaceFilter.h"
#include "kit/TransInPlaceInputPin.h"

CTransInPlaceOutputPin::CTransInPlaceOutputPin(CTransInPlaceFilter* filter)
    : CBaseOutputPin(filter, filter->FilterLock(), L"Output"), m_transform(filter) {}

HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::NonDelegatingQueryInterface(REFIID riid,
                                                                              void** ppv) {
  if (!ppv) return E_POINTER;
  // The cast picks the IMediaSeeking base, whose vtable differs from the one behind the pin
  // interface.
  if (riid == IID_IMediaSeeking) return KitGetInterface(static_cast<IMediaSeeking*>(this), ppv);
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* mt) {
  return m_transform->CheckTypeWithOtherPin(mt, m_transform->InputPin());
}

HRESULT CTransInPlaceOutputPin::GetMediaType(int position, CMediaType* mt) {
  return m_transform->TypeOfOtherPin(position, m_transform->InputPin(), mt);
}

LONG CTransInPlaceOutputPin::MediaTypeVersion() { return CBaseOutputPin::MediaTypeVersion(); }

HRESULT CTransInPlaceOutputPin::SetMediaType(const CMediaType* mt) {
  HRESULT hr = CBaseOutputPin::SetMediaType(mt);
  if (FAILED(hr)) return hr;
  CTransInPlaceInputPin* in = m_transform->InputPin();
  // The input pin offers the output's type in turn, so its type list is now out of date. The
  // version rises before the filter is asked, and so even if the filter then returns an error.
  if (in) in->IncrementTypeVersion();
  return m_transform->SetMediaType(PINDIR_OUTPUT, mt);
}

HRESULT CTransInPlaceOutputPin::CheckConnect(IPin* peer) {
  HRESULT hr = CBaseOutputPin::CheckConnect(peer);
  return FAILED(hr) ? hr : m_transform->CheckConnect(PINDIR_OUTPUT, peer);
}

HRESULT CTransInPlaceOutputPin::BreakConnect() {
  m_transform->BreakConnect(PINDIR_OUTPUT);
  return CBaseOutputPin::BreakConnect();
}

HRESULT CTransInPlaceOutputPin::CompleteConnect(IPin* peer) {
  HRESULT hr = CBaseOutputPin::CompleteConnect(peer);
  return FAILED(hr) ? hr : m_transform->CompleteConnect(PINDIR_OUTPUT, peer);
}

// Samples go downstream as upstream made them, so offer downstream upstream's allocator
// first; if it wants its own, any allocator will do (we never fill its buffers).
HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* peer, IMemAllocator** allocator) {
  CTransInPlaceInputPin* in = m_transform->InputPin();
  // Borrowed from the input pin, so it is not released here; a reference is added only when it is
  // handed to the caller.
  IMemAllocator* upstream = in ? in->Allocator() : nullptr;
  if (upstream) {
    // On entry *allocator must be null or hold a counted pointer. It is released and cleared, so
    // if downstream refuses the upstream allocator the base class starts from null.
    if (*allocator) (*allocator)->Release();
    *allocator = nullptr;
    // FALSE means the samples are not read-only for downstream. On success this path skips
    // DecideBufferSize, and the allocator keeps the properties it already has.
    if (SUCCEEDED(peer->NotifyAllocator(upstream, FALSE))) {
      upstream->AddRef();
      *allocator = upstream;
      return S_OK;
    }
  }
  return CBaseOutputPin::DecideAllocator(peer, allocator);
}

HRESULT CTransInPlaceOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                                 ALLOCATOR_PROPERTIES* request) {
  return m_transform->DecideBufferSize(allocator, request);
}

IMediaSeeking* CTransInPlaceOutputPin::UpstreamSeeking() {
  CTransInPlaceInputPin* in = m_transform->InputPin();
  IPin* upstream = in ? in->GetConnected() : nullptr;
  IMediaSeeking* seeking = nullptr;
  // QueryInterface adds a reference, which the caller must release. An upstream pin without
  // IMediaSeeking gives null, the same as no connection.
  if (!upstream ||
      FAILED(upstream->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))))
    return nullptr;
  return seeking;
}

// Each IMediaSeeking method is passed to the pin upstream of our input.
#define KIT_FORWARD_SEEKING(call)             \
  IMediaSeeking* seeking = UpstreamSeeking(); \
  if (!seeking) return E_NOTIMPL;             \
  HRESULT hr = seeking->call;                 \
  seeking->Release();                         \
  return hr

// The macro is the whole body: it declares seeking and hr, releases the reference after the call
// and returns the upstream result unchanged. It expands to several statements, so it cannot follow
// an unbraced if.
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::GetCapabilities(DWORD* caps) {
  KIT_FORWARD_SEEKING(GetCapabilities(caps));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::CheckCapabilities(DWORD* caps) {
  KIT_FORWARD_SEEKING(CheckCapabilities(caps));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::IsFormatSupported(const GUID* format) {
  KIT_FORWARD_SEEKING(IsFormatSupported(format));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::QueryPreferredFormat(GUID* format) {
  KIT_FORWARD_SEEKING(QueryPreferredFormat(format));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::GetTimeFormat(GUID* format) {
  KIT_FORWARD_SEEKING(GetTimeFormat(format));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::IsUsingTimeFormat(const GUID* format) {
  KIT_FORWARD_SEEKING(IsUsingTimeFormat(format));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::SetTimeFormat(const GUID* format) {
  KIT_FORWARD_SEEKING(SetTimeFormat(format));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::GetDuration(LONGLONG* duration) {
  KIT_FORWARD_SEEKING(GetDuration(duration));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::GetStopPosition(LONGLONG* stop) {
  KIT_FORWARD_SEEKING(GetStopPosition(stop));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::GetCurrentPosition(LONGLONG* current) {
  KIT_FORWARD_SEEKING(GetCurrentPosition(current));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::ConvertTimeFormat(LONGLONG* target,
                                                                    const GUID* targetFormat,
                                                                    LONGLONG source,
                                                                    const GUID* sourceFormat) {
  KIT_FORWARD_SEEKING(ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
// No lock is taken here. A flushing seek makes upstream call BeginFlush and EndFlush on the input
// pin, perhaps from another thread, and those need m_lock.
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::SetPositions(LONGLONG* current,
                                                               DWORD currentFlags, LONGLONG* stop,
                                                               DWORD stopFlags) {
  KIT_FORWARD_SEEKING(SetPositions(current, currentFlags, stop, stopFlags));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::GetPositions(LONGLONG* current, LONGLONG* stop) {
  KIT_FORWARD_SEEKING(GetPositions(current, stop));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::GetAvailable(LONGLONG* earliest,
                                                               LONGLONG* latest) {
  KIT_FORWARD_SEEKING(GetAvailable(earliest, latest));
}
// Nothing is stored here; a changed rate reaches the filter when upstream calls NewSegment on the
// input pin.
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::SetRate(double rate) {
  KIT_FORWARD_SEEKING(SetRate(rate));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::GetRate(double* rate) {
  KIT_FORWARD_SEEKING(GetRate(rate));
}
HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::GetPreroll(LONGLONG* preroll) {
  KIT_FORWARD_SEEKING(GetPreroll(preroll));
}
