/*
 * Holds the connection state of an output pin and forwards the stream to its peer. CheckConnect
 * stores the peer's IMemInputPin, CompleteConnect uses it to settle on an allocator, and
 * BreakConnect gives both back. Active and Inactive commit and decommit that allocator around
 * streaming. In between, GetDeliveryBuffer takes samples from it and Deliver passes them on.
 */
#include "kit/OutputPin.h"
#include "kit/BaseFilter.h"
#include <uuids.h>

CBaseOutputPin::CBaseOutputPin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name)
    : CBasePin(filter, lock, name, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
  if (m_allocator) m_allocator->Release();
  if (m_peerInput) m_peerInput->Release();
}

HRESULT CBaseOutputPin::CheckConnect(IPin* peer) {
  HRESULT hr = CBasePin::CheckConnect(peer);
  if (FAILED(hr)) return hr;
  IMemInputPin* input = nullptr;
  hr = peer->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
  if (FAILED(hr) || !input) return E_NOINTERFACE;
  // A repeated check replaces the pointer kept by an earlier one, so the old reference is released
  // first.
  if (m_peerInput) m_peerInput->Release();
  m_peerInput = input;
  return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin* peer) {
  (void)peer;
  if (!m_peerInput) return E_UNEXPECTED;
  return DecideAllocator(m_peerInput, &m_allocator);
}

HRESULT CBaseOutputPin::BreakConnect() {
  if (m_allocator) {
    // The peer may still hold the allocator, so Release alone need not end its use; Decommit makes
    // waiting GetBuffer calls return with an error.
    m_allocator->Decommit();
    m_allocator->Release();
    m_allocator = nullptr;
  }
  if (m_peerInput) m_peerInput->Release();
  m_peerInput = nullptr;
  return CBasePin::BreakConnect();
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
  return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                          reinterpret_cast<void**>(allocator));
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* peer, IMemAllocator** allocator) {
  if (*allocator) {  // left from an earlier attempt on another type
    (*allocator)->Release();
    *allocator = nullptr;
  }
  ALLOCATOR_PROPERTIES request = {};
  // A failed call may have filled part of the struct, so it is zeroed again.
  if (FAILED(peer->GetAllocatorRequirements(&request))) request = ALLOCATOR_PROPERTIES{};
  if (request.cbAlign == 0) request.cbAlign = 1;

  IMemAllocator* candidate = nullptr;
  if (SUCCEEDED(peer->GetAllocator(&candidate)) && candidate) {
    // DecideBufferSize may change props, so each candidate starts from its own copy of the peer's
    // request.
    ALLOCATOR_PROPERTIES props = request;
    // FALSE tells the peer that the samples are not read-only. If either call fails, this
    // allocator is released and the one from InitAllocator is tried.
    if (SUCCEEDED(DecideBufferSize(candidate, &props)) &&
        SUCCEEDED(peer->NotifyAllocator(candidate, FALSE))) {
      *allocator = candidate;
      return S_OK;
    }
    candidate->Release();
    candidate = nullptr;
  }
  HRESULT hr = InitAllocator(&candidate);
  if (FAILED(hr) || !candidate) return FAILED(hr) ? hr : E_FAIL;
  ALLOCATOR_PROPERTIES props = request;
  hr = DecideBufferSize(candidate, &props);
  if (SUCCEEDED(hr)) hr = peer->NotifyAllocator(candidate, FALSE);
  if (FAILED(hr)) {
    candidate->Release();
    return hr;
  }
  *allocator = candidate;
  return S_OK;
}

HRESULT CBaseOutputPin::Active() {
  if (!m_allocator) return VFW_E_NO_ALLOCATOR;
  return m_allocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  if (!m_allocator) return VFW_E_NO_ALLOCATOR;
  return m_allocator->Decommit();
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                          REFERENCE_TIME* stop, DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  if (!m_allocator) return VFW_E_NO_ALLOCATOR;
  // Blocks until a buffer is free unless flags holds AM_GBF_NOWAIT, and fails while the allocator
  // is decommitted.
  return m_allocator->GetBuffer(sample, start, stop, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  IMemInputPin* peer = m_peerInput;
  if (!peer) return VFW_E_NOT_CONNECTED;
  return peer->Receive(sample);
}

// Stream events go through the peer's IPin, samples through its IMemInputPin.
HRESULT CBaseOutputPin::DeliverEndOfStream() {
  IPin* peer = m_connected;
  return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  IPin* peer = m_connected;
  return peer ? peer->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  IPin* peer = m_connected;
  return peer ? peer->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  IPin* peer = m_connected;
  return peer ? peer->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}
