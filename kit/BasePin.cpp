/*
 * Negotiates a connection between two pins and keeps its result, a reference to the peer and the
 * agreed media type. Connect drives the exchange, offering candidate types through
 * AttemptConnection, which calls the peer's ReceiveConnection. Both sides open with
 * BeginConnection and finish with SetMediaType and CompleteConnect, and a failed attempt goes back
 * to the unconnected state through ClearConnection. Connections are made and broken under the
 * filter lock and only while the filter is stopped.
 */
#include "kit/BasePin.h"
#include "kit/BaseFilter.h"
#include "kit/EnumMediaTypes.h"
#include <cstring>
#include <cwchar>
#include <new>

CBasePin::CBasePin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name, PIN_DIRECTION direction)
    : CUnknown(nullptr), m_filter(filter), m_lock(lock), m_direction(direction) {
  // wcsncpy writes no terminator when it cuts a name short, so the last element is set by hand: a
  // 130-character name keeps its first 127.
  if (name) {
    std::wcsncpy(m_name, name, MAX_PIN_NAME - 1);
    m_name[MAX_PIN_NAME - 1] = 0;
  }
}

CBasePin::~CBasePin() {
  if (m_connected) m_connected->Release();
}

HRESULT STDMETHODCALLTYPE CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IPin || riid == IID_IUnknown)
    return KitGetInterface(static_cast<IPin*>(this), ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// A pin lives as long as its filter: its count is the filter's.
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingAddRef() { return m_filter->GetOwner()->AddRef(); }
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingRelease() { return m_filter->GetOwner()->Release(); }

HRESULT CBasePin::GetMediaType(int position, CMediaType* mt) {
  (void)mt;
  // VFW_S_NO_MORE_ITEMS is a success code, so callers must compare with S_OK; SUCCEEDED would take
  // an unfilled type for a real one.
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::SetMediaType(const CMediaType* mt) { return m_mt.Set(*mt); }

HRESULT CBasePin::CheckConnect(IPin* peer) {
  PIN_DIRECTION dir;
  HRESULT hr = peer->QueryDirection(&dir);
  if (FAILED(hr)) return hr;
  return dir == m_direction ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::CompleteConnect(IPin* peer) {
  (void)peer;
  return S_OK;
}

void CBasePin::ClearConnection() {
  if (m_connected) m_connected->Release();
  m_connected = nullptr;
  m_mt.Clear();
  IncrementTypeVersion();
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE& type) {
  CMediaType mt;
  HRESULT hr = mt.Set(type);
  if (FAILED(hr)) return hr;
  if (CheckMediaType(&mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  // The peer may call back into us (ConnectedTo, ConnectionMediaType) during ReceiveConnection.
  m_connected = receivePin;
  m_connected->AddRef();
  // Only a plain copy is stored here; the SetMediaType hook, which overrides may extend, waits
  // until the peer has accepted.
  hr = m_mt.Set(mt);
  if (SUCCEEDED(hr)) hr = receivePin->ReceiveConnection(this, &mt);
  if (SUCCEEDED(hr)) {
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr)) hr = CompleteConnect(receivePin);
    // After ReceiveConnection the peer counts itself connected, so it must be told to let go;
    // ClearConnection resets this side only.
    if (FAILED(hr)) receivePin->Disconnect();
  }
  if (FAILED(hr)) {
    ClearConnection();
    return hr;
  }
  IncrementTypeVersion();
  return S_OK;
}

// The first type that connects ends the search. Failures collapse into VFW_E_NO_ACCEPTABLE_TYPES,
// except E_OUTOFMEMORY, which is remembered while the loop goes on: if the first type runs out of
// memory and the second is refused, the result is E_OUTOFMEMORY, but if the second connects it is
// S_OK.
HRESULT CBasePin::TryTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types) {
  HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
  AM_MEDIA_TYPE* mt = nullptr;
  ULONG fetched = 0;
  while (types->Next(1, &mt, &fetched) == S_OK && fetched == 1) {
    HRESULT hr = VFW_E_NO_ACCEPTABLE_TYPES;
    if (!partial || KitIsPartialMatch(*mt, *partial)) hr = AttemptConnection(receivePin, *mt);
    KitDeleteMediaType(mt);
    if (SUCCEEDED(hr)) return S_OK;
    if (hr == E_OUTOFMEMORY) result = hr;
  }
  return result;
}

HRESULT CBasePin::BeginConnection(IPin* peer) {
  if (m_connected) return VFW_E_ALREADY_CONNECTED;
  if (!m_filter->IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(peer);
  // The two refusals above return before CheckConnect has run, so they must not call BreakConnect:
  // it could undo the state of a connection that still stands.
  if (FAILED(hr)) BreakConnect();
  return hr;
}

HRESULT STDMETHODCALLTYPE CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) {
  if (!receivePin) return E_POINTER;
  CAutoLock lock(m_lock);
  HRESULT hr = BeginConnection(receivePin);
  if (FAILED(hr)) return hr;
  if (mt && KitIsFullySpecified(*mt)) {
    hr = AttemptConnection(receivePin, *mt);
  } else {
    hr = VFW_E_NO_ACCEPTABLE_TYPES;
    IEnumMediaTypes* types = nullptr;
    if (SUCCEEDED(receivePin->EnumMediaTypes(&types)) && types) {
      hr = TryTypes(receivePin, mt, types);
      types->Release();
    }
    if (FAILED(hr) && SUCCEEDED(EnumMediaTypes(&types))) {
      hr = TryTypes(receivePin, mt, types);
      types->Release();
    }
  }
  // AttemptConnection has already cleared m_connected by now, so a BreakConnect override can't
  // count on finding the peer there.
  if (FAILED(hr)) BreakConnect();
  return hr;
}

HRESULT STDMETHODCALLTYPE CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  CAutoLock lock(m_lock);
  HRESULT hr = BeginConnection(connector);
  if (FAILED(hr)) return hr;
  CMediaType mt;
  hr = mt.Set(*type);
  if (SUCCEEDED(hr) && CheckMediaType(&mt) != S_OK) hr = VFW_E_TYPE_NOT_ACCEPTED;
  if (SUCCEEDED(hr)) {
    m_connected = connector;
    m_connected->AddRef();
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  }
  if (FAILED(hr)) {
    // Runs before ClearConnection so that an override can still reach the peer, though m_connected
    // is null here if the type was refused.
    BreakConnect();
    ClearConnection();
    return hr;
  }
  IncrementTypeVersion();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::Disconnect() {
  CAutoLock lock(m_lock);
  if (!m_filter->IsStopped()) return VFW_E_NOT_STOPPED;
  if (!m_connected) return S_FALSE;
  HRESULT hr = BreakConnect();
  // The connection is dropped even when BreakConnect fails; the caller gets that failure, but the
  // pin is free again.
  ClearConnection();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  CAutoLock lock(m_lock);
  *pin = m_connected;
  if (!m_connected) return VFW_E_NOT_CONNECTED;
  m_connected->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  CAutoLock lock(m_lock);
  if (!m_connected) {
    // Zeroed so that a caller who frees the type regardless finds no format block or pUnk in it.
    std::memset(mt, 0, sizeof(*mt));
    return VFW_E_NOT_CONNECTED;
  }
  return KitCopyMediaType(mt, m_mt);
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = m_filter;
  m_filter->AddRef();
  std::wcsncpy(info->achName, m_name, MAX_PIN_NAME - 1);
  info->achName[MAX_PIN_NAME - 1] = 0;
  info->dir = m_direction;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = m_direction;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  // Counts the terminator too: the name "Out" takes (3 + 1) * 2 = 8 bytes. The caller frees them
  // with CoTaskMemFree.
  size_t bytes = (std::wcslen(m_name) + 1) * sizeof(WCHAR);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, m_name, bytes);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CMediaType mt;
  if (FAILED(mt.Set(*type))) return E_OUTOFMEMORY;
  // No lock is taken on this path, so CheckMediaType can run here without the filter lock.
  return CheckMediaType(&mt) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePin::EnumMediaTypes(IEnumMediaTypes** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CEnumMediaTypes* e = new (std::nothrow) CEnumMediaTypes(this, 0);
  if (!e) return E_OUTOFMEMORY;
  return KitGetInterface(static_cast<IEnumMediaTypes*>(e), reinterpret_cast<void**>(out));
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryInternalConnections(IPin** pins, ULONG* count) {
  (void)pins;
  (void)count;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                               double rate) {
  // Kept exactly as passed until the next call; connecting and disconnecting leave these values
  // alone.
  m_segmentStart = start;
  m_segmentStop = stop;
  m_segmentRate = rate;
  return S_OK;
}
