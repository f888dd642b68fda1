/*
 * Receives the upstream pin's allocator choice, samples and stream events. Three flags decide
 * whether a sample is taken: active, flushing and end of stream. Active, Inactive, EndOfStream and
 * the flush calls change them, and CheckStreaming turns them into one answer that Receive and
 * EndOfStream obey.
 */
#include "kit/InputPin.h"
#include "kit/BaseFilter.h"
#include <uuids.h>

CBaseInputPin::CBaseInputPin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name)
    : CBasePin(filter, lock, name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (m_allocator) m_allocator->Release();
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IMemInputPin) return KitGetInterface(static_cast<IMemInputPin*>(this), ppv);
  return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) {
  (void)receivePin;
  (void)mt;
  return E_UNEXPECTED;
}

HRESULT CBaseInputPin::CheckConnect(IPin* peer) { return CBasePin::CheckConnect(peer); }

HRESULT CBaseInputPin::BreakConnect() {
  if (m_allocator) m_allocator->Release();
  m_allocator = nullptr;
  m_readOnly = FALSE;
  return CBasePin::BreakConnect();
}

HRESULT CBaseInputPin::Active() {
  // End of stream from an earlier run must not make the pin reject the samples of the new one.
  m_atEndOfStream = FALSE;
  m_active = TRUE;
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  m_active = FALSE;
  m_atEndOfStream = FALSE;
  m_flushing = FALSE;
  return S_OK;
}

HRESULT CBaseInputPin::CheckStreaming() {
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  // Flushing is tested before the other flags, so a pin that is flushing and also at end of stream
  // answers S_FALSE, not an error.
  if (m_flushing) return S_FALSE;
  if (!m_active) return VFW_E_WRONG_STATE;
  if (m_atEndOfStream) return VFW_E_SAMPLE_REJECTED_EOS;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::EndOfStream() {
  HRESULT hr = CheckStreaming();
  // Recorded only when the stream is accepting data, so a second end of stream gets
  // VFW_E_SAMPLE_REJECTED_EOS.
  if (hr == S_OK) m_atEndOfStream = TRUE;
  return hr;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::BeginFlush() {
  CAutoLock lock(m_lock);
  m_flushing = TRUE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::EndFlush() {
  CAutoLock lock(m_lock);
  m_flushing = FALSE;
  // Data after a flush starts a new stretch of the stream, so samples must be accepted again even
  // if the end had been reached.
  m_atEndOfStream = FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_lock);
  // Created on the first request only; later calls return the same allocator, or the one
  // NotifyAllocator stored since.
  if (!m_allocator) {
    HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IMemAllocator, reinterpret_cast<void**>(&m_allocator));
    if (FAILED(hr)) {
      m_allocator = nullptr;
      *allocator = nullptr;
      return hr;
    }
  }
  *allocator = m_allocator;
  m_allocator->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_lock);
  // The new reference is taken before the old one is dropped, so being notified again of the
  // allocator already held can't free it.
  allocator->AddRef();
  if (m_allocator) m_allocator->Release();
  m_allocator = allocator;
  m_readOnly = readOnly;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) {
  (void)props;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  AM_MEDIA_TYPE* changed = nullptr;
  if (sample->GetMediaType(&changed) == S_OK && changed) {
    // Upstream switched the type on this sample: it must be one we take.
    CMediaType mt;
    hr = mt.Set(*changed);
    KitDeleteMediaType(changed);
    // An answer from CheckMediaType other than S_OK, even a success code such as S_FALSE, becomes
    // VFW_E_INVALIDMEDIATYPE, and the sample is refused.
    if (SUCCEEDED(hr))
      hr = CheckMediaType(&mt) == S_OK ? SetMediaType(&mt) : VFW_E_INVALIDMEDIATYPE;
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count,
                                                         long* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  while (*processed < count) {
    // Receive is virtual, so a derived pin's override handles each sample. If the second of three
    // returns S_FALSE, *processed is 1 and the caller gets S_FALSE.
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

// S_OK tells upstream that Receive may block, the cautious answer for a base that can't know what
// a derived pin does.
HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveCanBlock() { return S_OK; }
