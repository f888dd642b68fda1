/*
 * Takes calls from the upstream pin, lets the base pin class accept or refuse them, and passes the
 * accepted ones to the filter. Questions about types, buffer requirements and blocking are
 * answered from the far side of the filter, through the output pin and its peer. Streaming calls
 * run under the receive lock, flush calls under m_lock. EndFlush takes both, m_lock first, so
 * taking them in the opposite order elsewhere could deadlock.
 */
#include "kit/TransInPlaceInputPin.h"
#include "kit/TransInPlaceFilter.h"
#include "kit/TransInPlaceOutputPin.h"

CTransInPlaceInputPin::CTransInPlaceInputPin(CTransInPlaceFilter* filter)
    : CBaseInputPin(filter, filter->FilterLock(), L"Input"), m_transform(filter) {}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* mt) {
  return m_transform->CheckTypeWithOtherPin(mt, m_transform->OutputPin());
}

HRESULT CTransInPlaceInputPin::GetMediaType(int position, CMediaType* mt) {
  return m_transform->TypeOfOtherPin(position, m_transform->OutputPin(), mt);
}

HRESULT CTransInPlaceInputPin::SetMediaType(const CMediaType* mt) {
  HRESULT hr = CBaseInputPin::SetMediaType(mt);
  if (FAILED(hr)) return hr;
  CTransInPlaceOutputPin* out = m_transform->OutputPin();
  // The output pin offers this pin's type, so its list changes too; the new version lets an
  // enumerator opened earlier notice that it is stale.
  if (out) out->IncrementTypeVersion();
  return m_transform->SetMediaType(PINDIR_INPUT, mt);
}

HRESULT CTransInPlaceInputPin::CheckConnect(IPin* peer) {
  HRESULT hr = CBaseInputPin::CheckConnect(peer);
  return FAILED(hr) ? hr : m_transform->CheckConnect(PINDIR_INPUT, peer);
}

HRESULT CTransInPlaceInputPin::BreakConnect() {
  // The filter is told before the base class undoes the connection, the reverse of the order in
  // CompleteConnect.
  m_transform->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

HRESULT CTransInPlaceInputPin::CompleteConnect(IPin* peer) {
  HRESULT hr = CBaseInputPin::CompleteConnect(peer);
  return FAILED(hr) ? hr : m_transform->CompleteConnect(PINDIR_INPUT, peer);
}

// With the output connected, upstream gets the downstream allocator, so the samples we
// pass on in place come from the allocator downstream expects.
HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_lock);
  CTransInPlaceOutputPin* out = m_transform->OutputPin();
  if (out && out->PeerInput()) {
    IMemAllocator* downstream = nullptr;
    // The reference the peer adds goes straight to the caller, so it is not released here.
    if (SUCCEEDED(out->PeerInput()->GetAllocator(&downstream)) && downstream) {
      *allocator = downstream;
      return S_OK;
    }
  }
  return CBaseInputPin::GetAllocator(allocator);
}

HRESULT STDMETHODCALLTYPE
CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) {
  if (!props) return E_POINTER;
  CTransInPlaceOutputPin* out = m_transform->OutputPin();
  if (out && out->PeerInput()) return out->PeerInput()->GetAllocatorRequirements(props);
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::Receive(IMediaSample* sample) {
  CAutoLock receive(m_transform->ReceiveLock());
  HRESULT hr = CBaseInputPin::Receive(sample);
  // S_FALSE is a success code that FAILED would miss, yet it tells upstream to stop sending, so
  // only S_OK lets the sample through to the filter.
  if (hr != S_OK) return hr;
  return m_transform->Receive(sample);
}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::ReceiveCanBlock() {
  CTransInPlaceOutputPin* out = m_transform->OutputPin();
  if (out && out->PeerInput()) return out->PeerInput()->ReceiveCanBlock();
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::EndOfStream() {
  CAutoLock receive(m_transform->ReceiveLock());
  HRESULT hr = CBaseInputPin::EndOfStream();
  if (hr != S_OK) return hr;
  return m_transform->EndOfStream();
}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::BeginFlush() {
  // The receive lock is not taken: a Receive call may hold it while blocked downstream, and the
  // flush passed on below is what frees it.
  CAutoLock lock(m_lock);
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  CBaseInputPin::BeginFlush();
  return m_transform->BeginFlush();
}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::EndFlush() {
  CAutoLock lock(m_lock);
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  {
    // A sample that was already inside Receive when the flush began finishes first.
    CAutoLock receive(m_transform->ReceiveLock());
  }
  // The filter goes first and the base class last, the reverse of BeginFlush, so this pin's own
  // flush is the last to end.
  HRESULT hr = m_transform->EndFlush();
  CBaseInputPin::EndFlush();
  return hr;
}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::NewSegment(REFERENCE_TIME start,
                                                            REFERENCE_TIME stop, double rate) {
  CBaseInputPin::NewSegment(start, stop, rate);
  return m_transform->NewSegment(start, stop, rate);
}
