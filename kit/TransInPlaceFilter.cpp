#include "kit/TransInPlaceFilter.h"
#include "kit/TransInPlaceInputPin.h"
#include "kit/TransInPlaceOutputPin.h"
#include <new>

CTransInPlaceFilter::CTransInPlaceFilter(IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(outer, &m_csFilter, clsid) {}

CTransInPlaceFilter::~CTransInPlaceFilter() {
  delete m_input;
  delete m_output;
}

HRESULT CTransInPlaceFilter::CreatePins() {
  // Once made, the pins live as long as the filter, so later calls need no lock. They
  // come from the streaming thread too (the seeking passthrough, Receive, a type change),
  // where the filter lock must never be taken: Stop holds it while it waits for the
  // receive lock that thread holds.
  if (m_pinsMade.load(std::memory_order_acquire)) return S_OK;
  CAutoLock lock(&m_csFilter);
  if (m_input && m_output) return S_OK;
  if (!m_input) m_input = new (std::nothrow) CTransInPlaceInputPin(this);
  if (!m_output) m_output = new (std::nothrow) CTransInPlaceOutputPin(this);
  if (!m_input || !m_output) {
    delete m_input;
    delete m_output;
    m_input = nullptr;
    m_output = nullptr;
    return E_OUTOFMEMORY;
  }
  // No new pin version: to a host the filter has had these two pins all along, and an
  // enumerator opened before the first request must go on to see both.
  m_pinsMade.store(true, std::memory_order_release);
  return S_OK;
}

int CTransInPlaceFilter::GetPinCount() { return SUCCEEDED(CreatePins()) ? 2 : 0; }

CBasePin* CTransInPlaceFilter::GetPin(int index) {
  if (FAILED(CreatePins())) return nullptr;
  if (index == 0) return m_input;
  if (index == 1) return m_output;
  return nullptr;
}

CTransInPlaceInputPin* CTransInPlaceFilter::InputPin() {
  CreatePins();
  return m_input;
}

CTransInPlaceOutputPin* CTransInPlaceFilter::OutputPin() {
  CreatePins();
  return m_output;
}

HRESULT CTransInPlaceFilter::CheckTypeWithOtherPin(const CMediaType* mt, const CBasePin* other) {
  HRESULT hr = CheckInputType(mt);
  if (hr != S_OK) return FAILED(hr) ? hr : E_INVALIDARG;
  if (other && other->IsConnected() && other->GetConnected()->QueryAccept(mt) != S_OK)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CTransInPlaceFilter::TypeOfOtherPin(int position, const CBasePin* other, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0 || !other || !other->IsConnected()) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(other->CurrentMediaType());
}

BOOL CTransInPlaceFilter::BothConnected() {
  return m_input && m_output && m_input->IsConnected() && m_output->IsConnected();
}

HRESULT CTransInPlaceFilter::InitStreaming() {
  if (!BothConnected()) return S_OK;
  HRESULT hr = StartStreaming();
  if (FAILED(hr)) return hr;
  m_streaming = TRUE;
  return S_OK;
}

HRESULT CTransInPlaceFilter::CleanupStreaming() {
  if (!m_streaming) return S_OK;
  m_streaming = FALSE;
  return StopStreaming();
}

HRESULT CTransInPlaceFilter::CheckTransform(const CMediaType* in, const CMediaType* out) {
  (void)in;
  (void)out;
  return S_OK;
}

HRESULT CTransInPlaceFilter::GetMediaType(int position, CMediaType* mt) {
  (void)position;
  (void)mt;
  return E_UNEXPECTED;
}

HRESULT CTransInPlaceFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) {
  (void)direction;
  (void)mt;
  return S_OK;
}

HRESULT CTransInPlaceFilter::CheckConnect(PIN_DIRECTION direction, IPin* peer) {
  (void)direction;
  (void)peer;
  return S_OK;
}

HRESULT CTransInPlaceFilter::BreakConnect(PIN_DIRECTION direction) {
  (void)direction;
  return S_OK;
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION direction, IPin* peer) {
  (void)direction;
  (void)peer;
  return S_OK;
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator,
                                              ALLOCATOR_PROPERTIES* request) {
  // Buffers of this allocator carry nothing of ours (samples pass through in place), so
  // follow upstream's sizes when known and otherwise ask for a minimal set.
  ALLOCATOR_PROPERTIES want = *request;
  IMemAllocator* upstream = m_input ? m_input->Allocator() : nullptr;
  ALLOCATOR_PROPERTIES theirs = {};
  if (upstream && SUCCEEDED(upstream->GetProperties(&theirs))) {
    if (theirs.cBuffers > want.cBuffers) want.cBuffers = theirs.cBuffers;
    if (theirs.cbBuffer > want.cbBuffer) want.cbBuffer = theirs.cbBuffer;
  }
  if (want.cBuffers < 1) want.cBuffers = 1;
  if (want.cbBuffer < 1) want.cbBuffer = 1;
  if (want.cbAlign < 1) want.cbAlign = 1;
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(&want, &actual);
  if (FAILED(hr)) return hr;
  return (actual.cBuffers < 1 || actual.cbBuffer < 1) ? E_FAIL : S_OK;
}

HRESULT CTransInPlaceFilter::StartStreaming() { return S_OK; }
HRESULT CTransInPlaceFilter::StopStreaming() { return S_OK; }

HRESULT CTransInPlaceFilter::Receive(IMediaSample* sample) {
  HRESULT hr = Transform(sample);
  if (FAILED(hr)) return hr;
  return m_output->Deliver(sample);
}

HRESULT CTransInPlaceFilter::EndOfStream() {
  return m_output->IsConnected() ? m_output->DeliverEndOfStream() : S_OK;
}

HRESULT CTransInPlaceFilter::BeginFlush() {
  return m_output->IsConnected() ? m_output->DeliverBeginFlush() : S_OK;
}

HRESULT CTransInPlaceFilter::EndFlush() {
  return m_output->IsConnected() ? m_output->DeliverEndFlush() : S_OK;
}

HRESULT CTransInPlaceFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  return m_output->IsConnected() ? m_output->DeliverNewSegment(start, stop, rate) : S_OK;
}
